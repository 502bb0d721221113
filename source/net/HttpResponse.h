#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net
{

// The outcome of one HTTP request. Any status is a result, not a failure.
struct HttpResponse
{
    // Status of the last response; 0 when no response arrived.
    int32_t status = 0;
    // The body bytes in order; empty when a receive callback took them.
    std::string body;
    // The effective URL after redirects.
    std::string url;
    // Header lines of the last response only (status line first), without
    // line endings and without the blank line that ends the block; empty
    // when a header callback took them.
    std::vector<std::string> headers;
    // Every cookie the request object knows after the request, one line each
    // in libcurl's cookie-list (Netscape) format.
    std::vector<std::string> cookies;
};

} // namespace net
