/*
 * Performs blocking HTTP transfers through one libcurl easy handle that is kept between requests.
 * The get and post methods choose the method and body, then perform installs the callbacks, runs
 * the transfer and gathers the response. Static callbacks receive the Impl as user data; what they
 * throw is stored there and rethrown once libcurl has returned. Headers, cookies, time-outs and
 * callbacks stay set from one request to the next, so calls on one object must not overlap.
 */
#include "net/HttpRequest.h"

#include "lang/Format.h"
#include "lang/String.h"
#include "net/HttpRequestException.h"

#include <curl/curl.h>

#include <exception>
#include <map>
#include <strings.h>

namespace net
{

namespace
{

int initLibrary()
{
    // Function-local so that a request made from another file's static
    // initialiser still finds the library set up, exactly once. There is no
    // matching curl_global_cleanup: detached workers may still be inside a
    // request when the process exits.
    static const int result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result;
}

// The line without its ending (CR LF, or a bare LF from a sloppy server).
size_t lineLength(const char* line, size_t n)
{
    // The order matters, as CR stands before LF: the 6 bytes of "A: b" with CR LF give 4, and a
    // bare line ending gives 0.
    if (n > 0 && line[n - 1] == '\n')
        --n;
    if (n > 0 && line[n - 1] == '\r')
        --n;
    return n;
}

} // namespace

// Runs the set-up during static initialisation, normally before the program starts its own
// threads.
const int HttpRequest::sm_libraryState = initLibrary();

// Holds the handle and all that the callbacks need. Its address is registered with libcurl as user
// data, so it must stay in place while the handle is in use.
class HttpRequest::Impl : public lang::Object
{
public:
    CURL* handle = nullptr;
    // Full header lines keyed by lower-case name, so a name has one line whatever its case.
    std::map<std::string, std::string> headerLines;
    ProgressFunction progressFunction;
    ReceiveFunction receiveFunction;
    ReceiveFunction writeHeaderFunction;
    SendFunction sendFunction;

    // State of the transfer under way.
    HttpResponse* response = nullptr;
    // The first thing perform looks at after a transfer; null when no callback threw.
    std::exception_ptr callbackError;
    bool sawHttps = false;
    // Non-empty only when beforeRequest refused a redirect; perform turns it into the error
    // message.
    std::string refusedUrl;

    ~Impl() override
    {
        if (handle)
            curl_easy_cleanup(handle);
    }

    // curl_easy_setopt is variadic and converts nothing, so T must be exactly the type the option
    // expects; hence the 1L, long and curl_off_t arguments at the calls.
    template <class T> void set(CURLoption option, T value)
    {
        CURLcode result = curl_easy_setopt(handle, option, value);
        if (result != CURLE_OK)
            throw HttpRequestException(lang::Format("{0}", curl_easy_strerror(result)));
    }

    // Call only inside a catch block, where there is a current exception. Exceptions must not
    // unwind through libcurl's C frames.
    void fail() { callbackError = std::current_exception(); }

    static size_t defaultReceive(char* data, size_t size, size_t count, void* user)
    {
        Impl* self = static_cast<Impl*>(user);
        size_t n = size * count;
        try {
            self->response->body.append(data, n);
            return n;
        } catch (...) {
            self->fail();
            return CURL_WRITEFUNC_ERROR;
        }
    }

    static size_t customReceive(char* data, size_t size, size_t count, void* user)
    {
        Impl* self = static_cast<Impl*>(user);
        try {
            // A count other than the one offered makes libcurl end the transfer with a write
            // error. The data goes to the callback alone, so response.body stays empty.
            size_t result = self->receiveFunction(data, size * count);
            // A pause would stall the blocking call until its time-out.
            return result == CURL_WRITEFUNC_PAUSE ? CURL_WRITEFUNC_ERROR : result;
        } catch (...) {
            self->fail();
            return CURL_WRITEFUNC_ERROR;
        }
    }

    static size_t defaultHeader(char* data, size_t size, size_t count, void* user)
    {
        Impl* self = static_cast<Impl*>(user);
        size_t n = size * count;
        try {
            std::vector<std::string>& headers = self->response->headers;
            // A blank last line ended the previous block (a redirect or an
            // interim response): keep only the block that follows.
            if (!headers.empty() && headers.back().empty())
                headers.clear();
            // The blank line that ends a block is stored as an empty string, which is the marker
            // tested above when the next block begins.
            headers.emplace_back(data, lineLength(data, n));
            return n;
        } catch (...) {
            self->fail();
            return CURL_WRITEFUNC_ERROR;
        }
    }

    static size_t customHeader(char* data, size_t size, size_t count, void* user)
    {
        Impl* self = static_cast<Impl*>(user);
        size_t n = size * count;
        size_t length = lineLength(data, n);
        try {
            // The callback sees the line without its ending, but libcurl expects the full count
            // back: for a 6-byte line with 4 bytes of text, a result of 4 is reported as 6. A
            // blank line has length 0, so there a result of 0 means success.
            size_t result = self->writeHeaderFunction(data, length);
            if (result == length)
                return n;
            return result == CURL_WRITEFUNC_PAUSE ? CURL_WRITEFUNC_ERROR : result;
        } catch (...) {
            self->fail();
            return CURL_WRITEFUNC_ERROR;
        }
    }

    static size_t customSend(char* buffer, size_t size, size_t count, void* user)
    {
        Impl* self = static_cast<Impl*>(user);
        try {
            // A result of 0 tells libcurl that the body is complete. A pause becomes an abort,
            // since nothing here would resume the transfer.
            size_t result = self->sendFunction(buffer, size * count);
            return result == CURL_READFUNC_PAUSE ? CURL_READFUNC_ABORT : result;
        } catch (...) {
            self->fail();
            return CURL_READFUNC_ABORT;
        }
    }

    static int progress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                        curl_off_t uploaded)
    {
        Impl* self = static_cast<Impl*>(user);
        if (self->progressFunction.empty())
            return 0;
        try {
            // The callback returns true to go on; libcurl takes 0 as go on and any other value as
            // abort. Totals are 0 while unknown.
            return self->progressFunction(double(downloadTotal), double(downloaded), double(uploadTotal),
                                          double(uploaded))
                       ? 0
                       : 1;
        } catch (...) {
            self->fail();
            return 1;
        }
    }

    // Runs before every request of a transfer, redirects included, with the
    // URL about to be requested as the effective URL; refuses the first
    // plain-http request after an https one.
    static int beforeRequest(void* user, char*, char*, int, int)
    {
        Impl* self = static_cast<Impl*>(user);
        char* url = nullptr;
        curl_easy_getinfo(self->handle, CURLINFO_EFFECTIVE_URL, &url);
        // Compares six characters without regard to case. The chain http, https, https passes,
        // while https, http is refused; http to http passes as long as no https request came
        // before.
        if (url && strncasecmp(url, "https:", 6) == 0) {
            self->sawHttps = true;
        } else if (self->sawHttps) {
            try {
                // Copying the URL may throw. The refusal still stands then, and perform reports
                // libcurl's own error instead.
                self->refusedUrl = url ? url : "";
            } catch (...) {
            }
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }
};

HttpRequest::HttpRequest() : impl(new Impl())
{
    // Returns the stored result of the one global set-up, so a failure there is reported by every
    // construction.
    if (initLibrary() != CURLE_OK)
        throw HttpRequestException(lang::Format("Creating HttpRequest failed"));
    impl->handle = curl_easy_init();
    if (!impl->handle)
        throw HttpRequestException(lang::Format("Creating HttpRequest failed"));

    Impl& i = *impl;
    // Redirects are followed inside a single perform call, limited in number and to the two
    // protocols below.
    i.set(CURLOPT_FOLLOWLOCATION, 1L);
    i.set(CURLOPT_MAXREDIRS, long(MAX_REDIRECTS));
    i.set(CURLOPT_PROTOCOLS_STR, "http,https");
    i.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    i.set(CURLOPT_PREREQFUNCTION, &Impl::beforeRequest);
    i.set(CURLOPT_PREREQDATA, impl.get());
    // An empty file name switches the in-memory cookie store on without
    // reading anything; no cookie jar is ever written.
    i.set(CURLOPT_COOKIEFILE, "");
    // Checks the certificate chain; the value 2 below also requires the certificate to match the
    // host name.
    i.set(CURLOPT_SSL_VERIFYPEER, 1L);
    i.set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Time-outs must not raise signals: requests run on worker threads.
    i.set(CURLOPT_NOSIGNAL, 1L);
    i.set(CURLOPT_CONNECTTIMEOUT_MS, long(DEFAULT_CONNECTION_TIMEOUT));
    i.set(CURLOPT_TIMEOUT_MS, long(DEFAULT_TIMEOUT));
    i.set(CURLOPT_XFERINFOFUNCTION, &Impl::progress);
    i.set(CURLOPT_XFERINFODATA, impl.get());
    // Keeps the progress callback silent until setProgressFunction installs one.
    i.set(CURLOPT_NOPROGRESS, 1L);
}

HttpRequest::~HttpRequest() {}

HttpResponse HttpRequest::get(const std::string& url)
{
    // The handle remembers the last method, so an earlier post is undone first. Clearing
    // sendFunction makes perform remove the read callback as well.
    impl->set(CURLOPT_POST, 0L);
    impl->sendFunction.clear();
    impl->set(CURLOPT_HTTPGET, 1L);
    return perform(url);
}

HttpResponse HttpRequest::post(const std::string& url, const std::string& body)
{
    impl->set(CURLOPT_POST, 0L);
    impl->sendFunction.clear();
    impl->set(CURLOPT_POST, 1L);
    // The explicit size lets the body contain zero bytes; without it libcurl would measure the
    // data with strlen.
    impl->set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    // libcurl keeps this pointer without copying the data, so body must stay alive and unchanged
    // until perform returns.
    impl->set(CURLOPT_POSTFIELDS, body.data());
    return perform(url);
}

HttpResponse HttpRequest::post(const std::string& url, const SendFunction& send)
{
    // Without a producer libcurl would read the body from a null file.
    if (send.empty())
        return post(url, std::string());
    impl->set(CURLOPT_POST, 1L);
    // A null pointer makes libcurl fetch the body through the read callback instead of an earlier
    // post's buffer.
    impl->set(CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    // The length of an earlier body post must not be reused: unknown length.
    impl->set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(-1));
    impl->sendFunction = send;
    return perform(url);
}

void HttpRequest::setHeader(const std::string& line)
{
    std::string::size_type colon = line.find(':');
    // A line break inside the value would start another header line in the request, so it is
    // rejected along with a line that has no colon.
    if (colon == std::string::npos || line.find_first_of("\r\n") != std::string::npos)
        throw HttpRequestException(lang::Format("Malformed header {0}", line));
    // "Accept: text/html" is stored under "accept" and replaces an earlier "ACCEPT: text/plain".
    // The line itself is sent with its case unchanged.
    impl->headerLines[lang::string::tolower(line.substr(0, colon))] = line;
}

void HttpRequest::resetHeaders() { impl->headerLines.clear(); }

void HttpRequest::addCookie(const std::string& cookie)
{
    // The prefix makes libcurl parse the text like a header received from a server, attributes
    // included.
    std::string line = "Set-Cookie: " + cookie;
    impl->set(CURLOPT_COOKIELIST, line.c_str());
}

// "ALL" is a libcurl command that erases every cookie held by the handle.
void HttpRequest::resetCookies() { impl->set(CURLOPT_COOKIELIST, "ALL"); }

void HttpRequest::setConnectionTimeout(int milliseconds)
{
    // Zero and negative values select the default here, because libcurl reads 0 as its own
    // built-in connection limit.
    impl->set(CURLOPT_CONNECTTIMEOUT_MS, long(milliseconds > 0 ? milliseconds : DEFAULT_CONNECTION_TIMEOUT));
}

void HttpRequest::setTimeout(int milliseconds)
{
    // Limits the whole transfer, redirects included. Passing 0 through would mean no limit at all.
    impl->set(CURLOPT_TIMEOUT_MS, long(milliseconds > 0 ? milliseconds : DEFAULT_TIMEOUT));
}

void HttpRequest::setCertificateAuthorities(const std::string& pemFile)
{
    impl->set(CURLOPT_CAINFO, pemFile.c_str());
}

void HttpRequest::setProgressFunction(const ProgressFunction& progress)
{
    impl->progressFunction = progress;
    // Both settings change together: libcurl calls the progress callback only while NOPROGRESS is
    // 0.
    impl->set(CURLOPT_NOPROGRESS, progress.empty() ? 1L : 0L);
}

void HttpRequest::setReceiveFunction(const ReceiveFunction& receive) { impl->receiveFunction = receive; }

void HttpRequest::setWriteHeaderFunction(const ReceiveFunction& writeHeader)
{
    impl->writeHeaderFunction = writeHeader;
}

HttpResponse HttpRequest::perform(const std::string& url)
{
    Impl& i = *impl;
    // Comes before the header list is built, so an exception here leaves nothing to free.
    i.set(CURLOPT_URL, url.c_str());

    curl_slist* headerList = nullptr;
    for (const auto& entry : i.headerLines) {
        // On failure the append returns null and leaves the old list with the caller, so the
        // result goes to a separate variable and the old list can still be freed.
        curl_slist* next = curl_slist_append(headerList, entry.second.c_str());
        if (!next) {
            curl_slist_free_all(headerList);
            throw HttpRequestException(lang::Format("{0}", curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
        }
        headerList = next;
    }

    HttpResponse response;
    CURLcode result;
    try {
        i.set(CURLOPT_HTTPHEADER, headerList);
        // Chosen anew for each request, since the callbacks may have been set or cleared since the
        // last one.
        i.set(CURLOPT_WRITEFUNCTION, i.receiveFunction.empty() ? &Impl::defaultReceive : &Impl::customReceive);
        i.set(CURLOPT_WRITEDATA, impl.get());
        i.set(CURLOPT_HEADERFUNCTION, i.writeHeaderFunction.empty() ? &Impl::defaultHeader : &Impl::customHeader);
        i.set(CURLOPT_HEADERDATA, impl.get());
        if (i.sendFunction.empty()) {
            i.set(CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr));
            i.set(CURLOPT_READDATA, static_cast<void*>(nullptr));
        } else {
            i.set(CURLOPT_READFUNCTION, &Impl::customSend);
            i.set(CURLOPT_READDATA, impl.get());
        }

        // Points at a local object, so it is valid only during the transfer and is reset on both
        // ways out.
        i.response = &response;
        i.callbackError = nullptr;
        // Cleared for each transfer: the https rule covers one redirect chain, not separate
        // requests on this object.
        i.sawHttps = false;
        i.refusedUrl.clear();
        result = curl_easy_perform(i.handle);
    } catch (...) {
        i.response = nullptr;
        // Detaches the list before freeing it, or the handle would keep a dangling pointer. Called
        // directly because set could throw and skip the clean-up.
        curl_easy_setopt(i.handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(headerList);
        throw;
    }
    i.response = nullptr;
    curl_easy_setopt(i.handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(headerList);

    // Checked before the result code, which would only say that a callback failed; the caller gets
    // the original exception.
    if (i.callbackError) {
        // Moved to a local first, so the object does not hold on to the exception after the throw.
        std::exception_ptr error = i.callbackError;
        i.callbackError = nullptr;
        std::rethrow_exception(error);
    }
    // Comes before the general check, because the refusal also makes result an error, with a less
    // useful text.
    if (!i.refusedUrl.empty())
        throw HttpRequestException(lang::Format("Redirect from https to http refused: {0}", i.refusedUrl));
    // Covers failed transfers only. A status such as 404 leaves result at CURLE_OK and is returned
    // in the response.
    if (result != CURLE_OK)
        throw HttpRequestException(lang::Format("{0}", curl_easy_strerror(result)));

    // libcurl writes a long through this pointer, so the variable cannot be an int32_t.
    long status = 0;
    if (curl_easy_getinfo(i.handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        response.status = int32_t(status);
    char* effectiveUrl = nullptr;
    if (curl_easy_getinfo(i.handle, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl)
        response.url = effectiveUrl;
    // The list belongs to the caller and is freed on both paths below. It holds all the cookies
    // known to the handle, not just those of this response.
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(i.handle, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
        try {
            for (curl_slist* item = cookies; item; item = item->next)
                response.cookies.push_back(item->data);
        } catch (...) {
            curl_slist_free_all(cookies);
            throw;
        }
        curl_slist_free_all(cookies);
    }
    // Drops the end-of-block marker, leaving the status line and header fields of the last block.
    if (!response.headers.empty() && response.headers.back().empty())
        response.headers.pop_back();
    return response;
}

} // namespace net
