#pragma once

#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"

#include <cstdint>
#include <string>

namespace net
{

class HttpRequest;

// An input stream over the body of one GET, downloaded whole at construction.
// Any HTTP status gives a stream (check status()); a failed transfer throws
// HttpRequestException from the constructor.
class HttpFileInputStream : public io::InputStream
{
public:
    explicit HttpFileInputStream(const std::string& url);
    // With the caller's request object, so its headers, cookies, time-outs and
    // callbacks apply; with a receive callback the stream is empty.
    HttpFileInputStream(const std::string& url, HttpRequest& request);
    ~HttpFileInputStream() override;

    int read(void* buffer, int count) override;
    int skip(int count) override;
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    // The requested URL.
    std::string toString() const override;

    int32_t status() const { return m_httpStatus; }

private:
    io::ByteArrayInputStream m_content;
    std::string m_requestUrl;
    int32_t m_httpStatus;

    void load(HttpRequest& request);
};

} // namespace net
