#pragma once

#include "lang/Object.h"

namespace gr
{

class Context;

// Collects consecutive 2D shapes that can be drawn together. Created by and
// living exactly as long as its context, which it points back to without owning.
class RenderBatcher : public lang::Object
{
public:
    explicit RenderBatcher(Context* context);
    ~RenderBatcher() override;

    RenderBatcher(const RenderBatcher&) = delete;
    RenderBatcher& operator=(const RenderBatcher&) = delete;

    Context* context() const { return m_context; }

private:
    Context* m_context;
};

} // namespace gr
