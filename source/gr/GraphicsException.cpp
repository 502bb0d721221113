#include "gr/GraphicsException.h"

namespace gr
{

GraphicsException::~GraphicsException() {}

} // namespace gr
