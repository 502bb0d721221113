#pragma once

#include "lang/Exception.h"

namespace net
{

// An HTTP request that could not be made or completed.
class HttpRequestException : public lang::Exception
{
public:
    HttpRequestException() {}
    explicit HttpRequestException(const lang::Format& message) : lang::Exception(message) {}
    HttpRequestException(const HttpRequestException& other) = default;
    HttpRequestException& operator=(const HttpRequestException& other) = default;
    ~HttpRequestException() override;
};

} // namespace net
