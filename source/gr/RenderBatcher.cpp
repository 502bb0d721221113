#include "gr/RenderBatcher.h"

namespace gr
{

RenderBatcher::RenderBatcher(Context* context) : m_context(context)
{
}

RenderBatcher::~RenderBatcher()
{
}

} // namespace gr
