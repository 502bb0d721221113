#pragma once

#include "lang/Exception.h"

namespace io
{

// Every stream, path, file, image-file and virtual-file-system failure.
class IOException : public lang::Exception
{
public:
    IOException() {}
    explicit IOException(const lang::Format& message) : lang::Exception(message) {}
    IOException(const IOException& other) = default;
    IOException& operator=(const IOException& other) = default;
    ~IOException() override;
};

} // namespace io
