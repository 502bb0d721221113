#pragma once

#include "lang/FastDelegate.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "net/HttpResponse.h"

#include <string>

namespace net
{

// Blocking HTTP and HTTPS requests: GET, POST of a body in memory and POST of
// a body produced by a callback. One object may make several requests in
// turn; headers, cookies, callbacks and time-outs carry over between them.
// Cookies live in memory only, per object, and are never read from or
// written to a file. An HTTP error status is a result, not an exception.
//
// Redirects are followed (at most MAX_REDIRECTS), only to http and https, and
// never from https back to http. TLS peer and host verification are always
// on. The callbacks run on the calling thread, inside the call; an exception
// thrown by one ends the transfer and reaches the caller. An object belongs
// to one thread at a time.
class HttpRequest : private lang::Object
{
public:
    // (download total, downloaded, upload total, uploaded) -> false aborts.
    typedef lang::FastDelegate4<double, double, double, double, bool> ProgressFunction;
    // (bytes, count) -> count to continue; anything else aborts. Header lines
    // arrive one per call without their line ending.
    typedef lang::FastDelegate2<const char*, unsigned long, unsigned long> ReceiveFunction;
    // (buffer, room) -> bytes placed in the buffer; 0 ends the body.
    typedef lang::FastDelegate2<char*, unsigned long, unsigned long> SendFunction;

    static const int DEFAULT_CONNECTION_TIMEOUT = 10000; // milliseconds
    static const int DEFAULT_TIMEOUT = 60000; // milliseconds, whole transfer
    static const int MAX_REDIRECTS = 10;

    // Throws HttpRequestException "Creating HttpRequest failed".
    HttpRequest();
    ~HttpRequest() override;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Each performs one request and blocks until it ends. A failed transfer
    // (no connection, time-out, TLS failure, refused redirect, callback
    // abort) throws HttpRequestException; the object stays usable.
    HttpResponse get(const std::string& url);
    HttpResponse post(const std::string& url, const std::string& body);
    // The body is sent chunked, as its length is not known in advance. The
    // callback stays installed until a get or a body post; an empty one
    // posts an empty body.
    HttpResponse post(const std::string& url, const SendFunction& send);

    // Adds or replaces a header given as a whole "Name: value" line; names
    // are compared without regard to case and sent sorted by lower-cased
    // name. Throws HttpRequestException "Malformed header {0}" for a line
    // without ':' or with a line break in it.
    void setHeader(const std::string& line);
    void resetHeaders();

    // Adds a cookie given as the value of a Set-Cookie header line.
    void addCookie(const std::string& cookie);
    // Forgets every cookie of this object.
    void resetCookies();

    // Connect time-out and time-out of the whole transfer in milliseconds;
    // 0 or less restores the default. Neither can be switched off.
    void setConnectionTimeout(int milliseconds);
    void setTimeout(int milliseconds);
    // A PEM file of the certificate authorities to trust in place of the
    // system's; verification itself stays on.
    void setCertificateAuthorities(const std::string& pemFile);

    // An empty delegate removes the callback. With a receive callback the
    // response's body stays empty; with a header callback its headers do.
    void setProgressFunction(const ProgressFunction& progress);
    void setReceiveFunction(const ReceiveFunction& receive);
    void setWriteHeaderFunction(const ReceiveFunction& writeHeader);

    class Impl;

private:
    lang::Ptr<Impl> impl;

    // The libcurl global set-up: made once, during static initialisation and
    // so on the main thread before any request; its result code.
    static const int sm_libraryState;

    HttpResponse perform(const std::string& url);
};

} // namespace net
