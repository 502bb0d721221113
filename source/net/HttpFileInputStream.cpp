/*
 * Serves the body of an HTTP GET as an in-memory stream. Both constructors run load, which
 * finishes the download before the object exists; the reading methods then just forward to the
 * byte stream and never touch the network.
 */
#include "net/HttpFileInputStream.h"

#include "lang/Format.h"
#include "net/HttpRequest.h"
#include "net/HttpRequestException.h"

#include <climits>
#include <string>

namespace net
{

// The request object is needed only for the download, so a local one with default settings is
// enough.
HttpFileInputStream::HttpFileInputStream(const std::string& url) : m_requestUrl(url), m_httpStatus(0)
{
    HttpRequest request;
    load(request);
}

HttpFileInputStream::HttpFileInputStream(const std::string& url, HttpRequest& request)
    : m_requestUrl(url), m_httpStatus(0)
{
    load(request);
}

HttpFileInputStream::~HttpFileInputStream() {}

void HttpFileInputStream::load(HttpRequest& request)
{
    HttpResponse response = request.get(m_requestUrl);
    // Stream positions are ints.
    if (response.body.size() > size_t(INT_MAX))
        throw HttpRequestException(
            lang::Format("Response of {0} too large: {1} bytes", m_requestUrl, std::to_string(response.body.size())));
    // The check above must come first, as it keeps this narrowing to int from changing the length.
    m_content.reset(response.body.data(), int(response.body.size()));
    m_httpStatus = response.status;
}

int HttpFileInputStream::read(void* buffer, int count) { return m_content.read(buffer, count); }

int HttpFileInputStream::skip(int count) { return m_content.skip(count); }

bool HttpFileInputStream::seek(int offset, SeekMode mode) { return m_content.seek(offset, mode); }

int HttpFileInputStream::available() const { return m_content.available(); }

std::string HttpFileInputStream::toString() const { return m_requestUrl; }

} // namespace net
