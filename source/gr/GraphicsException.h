#pragma once

#include "lang/Exception.h"

namespace gr
{

// Failures of the renderer itself: context and resource creation, effect files, shaders.
class GraphicsException : public lang::Exception
{
public:
    GraphicsException() {}
    explicit GraphicsException(const lang::Format& message) : lang::Exception(message) {}
    GraphicsException(const GraphicsException& other) = default;
    GraphicsException& operator=(const GraphicsException& other) = default;
    ~GraphicsException() override;
};

} // namespace gr
