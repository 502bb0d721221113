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
    // With the error number of the system call that failed, for a message
    // that does not show it.
    IOException(const lang::Format& message, int error) : lang::Exception(message), m_error(error) {}
    IOException(const IOException& other) = default;
    IOException& operator=(const IOException& other) = default;
    ~IOException() override;

    // The error number given to the constructor, else 0.
    int error() const { return m_error; }

private:
    int m_error = 0;
};

} // namespace io
