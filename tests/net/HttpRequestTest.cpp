/*
 * Runs HttpRequest against the fixture's loopback server and checks both what the caller gets back
 * and what the server received. For the latter, /echo returns the request as text and Echo parses
 * it. Collector, Sender and Progress are callback targets, bound as object plus member function,
 * that record or steer a transfer. An HTTP error status is an ordinary result, while a failed
 * transfer throws HttpRequestException. Several tests reuse one request object on purpose, because
 * headers, cookies and callbacks persist from one request to the next.
 */
#include "net/HttpRequest.h"
#include "net/HttpRequestException.h"

#include "HttpFixture.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using net::HttpRequest;
using net::HttpRequestException;
using net::HttpResponse;
using nettest::LoopbackSocket;
using nettest::urlEncode;

namespace
{

class HttpRequestTest : public nettest::HttpFixture
{
};

// What /echo reports about the request it received.
struct Echo
{
    std::string method;
    std::vector<std::string> headers; // "Name: value", in the order sent
    std::string body;

    explicit Echo(const std::string& text)
    {
        // Only the text before this marker is parsed line by line, so line breaks inside the body
        // cannot pass for header lines.
        std::string::size_type bodyStart = text.find("\nBODY ");
        std::istringstream lines(text.substr(0, bodyStart));
        std::string line;
        while (std::getline(lines, line)) {
            // rfind with position 0 tests for a prefix. "METHOD " and "HEADER " are both 7
            // characters long, hence substr(7).
            if (line.rfind("METHOD ", 0) == 0)
                method = line.substr(7);
            else if (line.rfind("HEADER ", 0) == 0)
                headers.push_back(line.substr(7));
        }
        // 6 is the length of the marker: the newline and "BODY ".
        body = text.substr(bodyStart + 6);
    }

    // Header lines whose name equals name without regard to case.
    std::vector<std::string> named(const std::string& name) const
    {
        // The colon must follow the name directly, so "accept" does not match "Accept-Encoding:
        // ...". The size is compared first to keep the index within the line.
        std::vector<std::string> result;
        for (const std::string& h : headers)
            if (h.size() > name.size() && h[name.size()] == ':' && strncasecmp(h.c_str(), name.c_str(), name.size()) == 0)
                result.push_back(h);
        return result;
    }

    // Compares the whole line with regard to case and returns -1 when it is absent.
    int position(const std::string& line) const
    {
        auto it = std::find(headers.begin(), headers.end(), line);
        return it == headers.end() ? -1 : int(it - headers.begin());
    }
};

struct Collector
{
    std::string data;
    std::vector<std::string> lines;
    // When set, receive() keeps all the bytes but reports one fewer, which stands for a receiver
    // that refuses data.
    bool shortReads = false;

    unsigned long receive(const char* bytes, unsigned long n)
    {
        data.append(bytes, n);
        return shortReads && n > 0 ? n - 1 : n;
    }
    unsigned long header(const char* bytes, unsigned long n)
    {
        lines.emplace_back(bytes, n);
        return n;
    }
    unsigned long explode(const char*, unsigned long) { throw std::runtime_error("receiver gave up"); }
};

struct Sender
{
    std::string body;
    size_t position = 0;

    // Hands out the body in pieces of at most room bytes. Once everything is sent, n is 0, which
    // marks the end: "abc" gives 3 and then 0.
    unsigned long send(char* buffer, unsigned long room)
    {
        unsigned long n = std::min<unsigned long>(room, body.size() - position);
        body.copy(buffer, n, position);
        position += n;
        return n;
    }
};

struct Progress
{
    bool keepGoing = true;
    int calls = 0;

    // Returning false asks for the transfer to be aborted.
    bool report(double, double, double, double)
    {
        ++calls;
        return keepGoing;
    }
};

// Returns a std::string so that the tests compare the text and not pointers.
std::string curlText(CURLcode code) { return curl_easy_strerror(code); }

} // namespace

TEST_F(HttpRequestTest, AnErrorStatusIsAResultNotAnException)
{
    struct Case
    {
        const char* path;
        int status;
        const char* body;
    };
    const Case cases[] = {
        {"/status/404", 404, "status 404"},
        {"/status/500", 500, "status 500"},
        {"/no/such/page", 404, "no such page"},
        {"/final", 200, "final"},
    };
    // One object serves all cases, so an error status must not disturb the request after it.
    HttpRequest request;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HttpResponse response = request.get(url(c.path));
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body, c.body);
        EXPECT_EQ(response.url, url(c.path));
    }
}

TEST_F(HttpRequestTest, AfterARedirectOnlyTheLastHeaderBlockIsKept)
{
    const int codes[] = {301, 302, 303, 307, 308};
    HttpRequest request;
    for (int code : codes) {
        SCOPED_TRACE(code);
        HttpResponse response = request.get(url("/redirect?code=" + std::to_string(code) + "&to=/final"));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.url, url("/final"));
        EXPECT_EQ(response.body, "final");
        ASSERT_FALSE(response.headers.empty());
        // The first line kept is the final status line, not that of the 3xx answer.
        EXPECT_EQ(response.headers.front(), "HTTP/1.1 200 OK");
        // The blank line that ends a header block is not stored.
        EXPECT_FALSE(response.headers.back().empty());
        EXPECT_NE(std::find(response.headers.begin(), response.headers.end(), "X-Final: yes"), response.headers.end());
        for (const std::string& line : response.headers) {
            EXPECT_EQ(line.find("X-Hop"), std::string::npos) << line;
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        }
    }
}

TEST_F(HttpRequestTest, RedirectsAreBoundedAndStayOnHttp)
{
    HttpRequest request;
    // The limit is inclusive: exactly MAX_REDIRECTS hops succeed, and one more throws.
    EXPECT_EQ(request.get(url("/hops?n=" + std::to_string(HttpRequest::MAX_REDIRECTS))).body, "done");
    try {
        request.get(url("/hops?n=" + std::to_string(HttpRequest::MAX_REDIRECTS + 1)));
        ADD_FAILURE() << "an endless redirect chain was followed";
    } catch (const HttpRequestException& e) {
        EXPECT_EQ(std::string(e.what()), curlText(CURLE_TOO_MANY_REDIRECTS));
    }

    // Neither a request nor a redirect may reach a local file.
    EXPECT_THROW(request.get(url("/redirect?to=" + urlEncode("file:///etc/hostname"))), HttpRequestException);
    EXPECT_THROW(request.get("file:///etc/hostname"), HttpRequestException);
}

TEST_F(HttpRequestTest, HeadersMergeByNameAndAreSentSorted)
{
    HttpRequest request;
    request.setHeader("Zeta: 1");
    request.setHeader("alpha: 2");
    request.setHeader("Mid: 3");
    request.setHeader("Accept: text/plain");
    // Same name in another case: the later line replaces the earlier one, spelling included.
    request.setHeader("ACCEPT: */*");
    Echo echo(request.get(url("/echo")).body);
    EXPECT_EQ(echo.method, "GET");
    EXPECT_EQ(echo.named("accept"), std::vector<std::string>{"ACCEPT: */*"});
    // The order ignores case. By plain byte order "Mid" and "Zeta" would come before "alpha", as
    // capitals sort first.
    int alpha = echo.position("alpha: 2"), mid = echo.position("Mid: 3"), zeta = echo.position("Zeta: 1");
    // An absent header has position -1, which would satisfy the comparison below, so presence is
    // asserted first.
    ASSERT_GE(alpha, 0);
    EXPECT_LT(alpha, mid);
    EXPECT_LT(mid, zeta);

    // Headers persist between requests until reset.
    EXPECT_GE(Echo(request.get(url("/echo")).body).position("Zeta: 1"), 0);
    request.resetHeaders();
    EXPECT_TRUE(Echo(request.get(url("/echo")).body).named("zeta").empty());
}

TEST_F(HttpRequestTest, MalformedHeadersThrowNamingTheLine)
{
    // A line break inside a header would begin a new line in the request, here a separate
    // X-Injected header. Even a trailing "\n" is rejected.
    const char* const lines[] = {"NoColon", "", "X-A: 1\r\nX-Injected: 2", "X-A: 1\n"};
    HttpRequest request;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        try {
            request.setHeader(line);
            ADD_FAILURE() << "accepted";
        } catch (const HttpRequestException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Malformed header ") + line);
        }
    }
    // The rejected lines left nothing behind, and the object still works.
    EXPECT_TRUE(Echo(request.get(url("/echo")).body).named("x-injected").empty());
}

TEST_F(HttpRequestTest, CookiesComeBackAndStayWithTheirRequestObject)
{
    HttpRequest request;
    HttpResponse set = request.get(url("/set-cookie?session=abc"));
    ASSERT_EQ(set.cookies.size(), 1u);
    // curl lists a cookie as tab-separated fields that end with name and value, hence the tab.
    EXPECT_NE(set.cookies[0].find("session\tabc"), std::string::npos) << set.cookies[0];
    EXPECT_EQ(request.get(url("/cookies")).body, "session=abc");

    // Cookies belong to the request object, so a second object sends none of them.
    HttpRequest other;
    EXPECT_EQ(other.get(url("/cookies")).body, "");
    EXPECT_TRUE(other.get(url("/final")).cookies.empty());

    // The domain and path must match the test server's address, or the cookie would not be sent
    // along.
    request.addCookie("flavour=mint; domain=127.0.0.1; path=/");
    std::string sent = request.get(url("/cookies")).body;
    EXPECT_NE(sent.find("flavour=mint"), std::string::npos) << sent;
    EXPECT_NE(sent.find("session=abc"), std::string::npos) << sent;

    request.resetCookies();
    HttpResponse after = request.get(url("/cookies"));
    EXPECT_EQ(after.body, "");
    EXPECT_TRUE(after.cookies.empty());
}

TEST_F(HttpRequestTest, TransferFailuresThrowAndLeaveTheObjectUsable)
{
    HttpRequest request;
    {
        // The socket lives in its own block, so its port stays reserved for just this attempt.
        LoopbackSocket closed(false);
        try {
            request.get(closed.url("/"));
            ADD_FAILURE() << "a closed port answered";
        } catch (const HttpRequestException& e) {
            EXPECT_EQ(std::string(e.what()), curlText(CURLE_COULDNT_CONNECT));
        }
    }
    {
        // Accepts the connection (in the backlog) and never answers.
        LoopbackSocket silent(true);
        // The server never answers, so without a limit this request would hang.
        request.setTimeout(300);
        try {
            request.get(silent.url("/"));
            ADD_FAILURE() << "a silent server answered";
        } catch (const HttpRequestException& e) {
            EXPECT_EQ(std::string(e.what()), curlText(CURLE_OPERATION_TIMEDOUT));
        }
        // Replaces the short limit so that it does not apply to the request below.
        request.setTimeout(0);
    }
    // The same object must complete a normal request after both failures.
    EXPECT_EQ(request.get(url("/final")).status, 200);
}

TEST_F(HttpRequestTest, BodyPostsSendExactlyTheirBytes)
{
    // The third body needs its explicit length of 8: without it, the string would stop at the zero
    // byte after "a". The last one is large enough not to fit into a single small buffer.
    const std::string bodies[] = {"", "hello world", std::string("a\0b\r\n{0}", 8), std::string(100000, 'x')};
    HttpRequest request;
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body.size());
        Echo echo(request.post(url("/echo"), body).body);
        EXPECT_EQ(echo.method, "POST");
        // Exactly one such header is expected, and the empty body still announces a length of 0.
        EXPECT_EQ(echo.named("content-length"), std::vector<std::string>{"Content-Length: " + std::to_string(body.size())});
        EXPECT_EQ(echo.body, body);
    }
}

TEST_F(HttpRequestTest, ACallbackPostAfterABodyPostSendsItsOwnLength)
{
    HttpRequest request;
    // If the length of this body stayed set, the callback post below would announce far more than
    // its 3 bytes.
    request.post(url("/echo"), std::string("an earlier and much longer body"));

    Sender sender;
    sender.body = "abc";
    Echo echo(request.post(url("/echo"), HttpRequest::SendFunction(&sender, &Sender::send)).body);
    EXPECT_EQ(echo.method, "POST");
    EXPECT_EQ(echo.body, "abc");
    // The length of a callback body is not known in advance, so none is announced.
    EXPECT_TRUE(echo.named("content-length").empty());

    // An empty send function still makes a valid POST, with an empty body.
    Echo empty(request.post(url("/echo"), HttpRequest::SendFunction()).body);
    EXPECT_EQ(empty.method, "POST");
    EXPECT_EQ(empty.body, "");

    // A get afterwards drops the send callback and posts nothing.
    EXPECT_EQ(Echo(request.get(url("/echo")).body).method, "GET");
}

TEST_F(HttpRequestTest, ReceiveCallbackTakesTheBody)
{
    HttpRequest request;
    Collector collector;
    request.setReceiveFunction(HttpRequest::ReceiveFunction(&collector, &Collector::receive));
    // curl passes on at most 16 KB per call by default, so 70000 bytes arrive in several pieces
    // that the collector must join in order.
    HttpResponse response = request.get(url("/big?n=70000"));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(collector.data, std::string(70000, 'a'));

    // Taking fewer bytes than offered aborts the transfer.
    collector.shortReads = true;
    EXPECT_THROW(request.get(url("/final")), HttpRequestException);

    // An exception of the callback reaches the caller as it is.
    request.setReceiveFunction(HttpRequest::ReceiveFunction(&collector, &Collector::explode));
    EXPECT_THROW(request.get(url("/final")), std::runtime_error);

    // An empty function removes the callback, and the body is collected in the response again.
    request.setReceiveFunction(HttpRequest::ReceiveFunction());
    EXPECT_EQ(request.get(url("/final")).body, "final");
}

TEST_F(HttpRequestTest, HeaderCallbackGetsLinesWithoutEndings)
{
    HttpRequest request;
    Collector collector;
    request.setWriteHeaderFunction(HttpRequest::ReceiveFunction(&collector, &Collector::header));
    HttpResponse response = request.get(url("/final"));
    EXPECT_TRUE(response.headers.empty());
    // Status line, at least one header and the closing blank line. The assertion also guards
    // front() and back() below.
    ASSERT_GE(collector.lines.size(), 3u);
    EXPECT_EQ(collector.lines.front(), "HTTP/1.1 200 OK");
    // The callback does see the blank line that ends the block, unlike response.headers.
    EXPECT_EQ(collector.lines.back(), "");
    for (const std::string& line : collector.lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
}

TEST_F(HttpRequestTest, BareLineFeedHeadersAreNotCutShort)
{
    HttpRequest request;
    HttpResponse response = request.get(url("/lf-headers"));
    EXPECT_EQ(response.body, "ok");
    // Cutting a fixed two characters from each line would eat the last one where "\n" stands
    // alone: "X-Short: 1" would lose its 1.
    EXPECT_EQ(response.headers, (std::vector<std::string>{"HTTP/1.1 200 OK", "Content-Length: 2", "X-Short: 1"}));
}

TEST_F(HttpRequestTest, ProgressCallbackCanAbort)
{
    HttpRequest request;
    Progress progress;
    request.setProgressFunction(HttpRequest::ProgressFunction(&progress, &Progress::report));
    EXPECT_EQ(request.get(url("/big?n=50000")).body.size(), 50000u);
    EXPECT_GT(progress.calls, 0);

    // The callback refers to this object, so the changed flag takes effect without setting the
    // function again.
    progress.keepGoing = false;
    EXPECT_THROW(request.get(url("/big?n=50000")), HttpRequestException);

    request.setProgressFunction(HttpRequest::ProgressFunction());
    // The count restarts so that the final check shows the removed callback was not called.
    progress.calls = 0;
    EXPECT_EQ(request.get(url("/final")).status, 200);
    EXPECT_EQ(progress.calls, 0);
}
