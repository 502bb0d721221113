/*
 * Exercises a stream whose constructor carries out the whole request, so that status and body are
 * ready once it returns and a failed transfer surfaces as an exception there. Reading, seeking and
 * skipping then work on the body held.
 */
#include "net/HttpFileInputStream.h"
#include "net/HttpRequest.h"
#include "net/HttpRequestException.h"

#include "HttpFixture.h"

#include <gtest/gtest.h>

#include <string>

using net::HttpFileInputStream;
using net::HttpRequest;
using net::HttpRequestException;

namespace
{

class HttpFileInputStreamTest : public nettest::HttpFixture
{
};

// Sizes the buffer from available() and trims it to what read() returned, leaving the stream at
// its end.
std::string readAll(HttpFileInputStream& stream)
{
    std::string text(size_t(stream.available()), '\0');
    text.resize(size_t(stream.read(&text[0], int(text.size()))));
    return text;
}

// Claims every byte as taken, so the transfer completes while the data is dropped.
struct Swallow
{
    unsigned long receive(const char*, unsigned long n) { return n; }
};

} // namespace

TEST_F(HttpFileInputStreamTest, HoldsTheBodyWhateverTheStatus)
{
    struct Case
    {
        const char* path;
        int status;
        const char* body;
    };
    const Case cases[] = {{"/final", 200, "final"}, {"/status/404", 404, "status 404"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HttpFileInputStream stream(url(c.path));
        EXPECT_EQ(stream.status(), c.status);
        EXPECT_EQ(stream.toString(), url(c.path));
        EXPECT_EQ(stream.available(), int(std::string(c.body).size()));
        EXPECT_EQ(readAll(stream), c.body);
        EXPECT_EQ(stream.available(), 0);
        // Seeking works after the body has been drained. Position 1 plus 2 skipped leaves size -
        // 3: 2 bytes of "final".
        EXPECT_TRUE(stream.seek(1, io::InputStream::SEEKMODE_START));
        EXPECT_EQ(stream.skip(2), 2);
        EXPECT_EQ(stream.available(), int(std::string(c.body).size()) - 3);
    }
}

TEST_F(HttpFileInputStreamTest, UsesTheCallersRequest)
{
    HttpRequest request;
    request.setHeader("X-Token: secret");
    HttpFileInputStream echo(url("/echo"), request);
    EXPECT_NE(readAll(echo).find("HEADER X-Token: secret"), std::string::npos);

    Swallow swallow;
    request.setReceiveFunction(HttpRequest::ReceiveFunction(&swallow, &Swallow::receive));
    HttpFileInputStream empty(url("/final"), request);
    EXPECT_EQ(empty.status(), 200);
    // The request's own receive function took the body, so nothing is left for the stream,
    // although the status is still 200.
    EXPECT_EQ(empty.available(), 0);
}

TEST_F(HttpFileInputStreamTest, AnUnreachableHostThrows)
{
    nettest::LoopbackSocket closed(false);
    EXPECT_THROW(HttpFileInputStream stream(closed.url("/final")), HttpRequestException);
}
