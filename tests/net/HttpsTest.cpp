/*
 * Checks that HttpRequest verifies certificates and refuses a redirect from https down to http.
 * Suite setup makes two self-signed certificates in a temporary folder, then starts one plain and
 * one TLS server that the tests share through static members. The TLS server is created last, so a
 * null sm_https means that the folder or a certificate could not be made, and SetUp then skips the
 * test. A server that was created but does not run fails the test instead.
 */
#include "net/HttpRequest.h"
#include "net/HttpRequestException.h"

#include "TestServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

using net::HttpRequest;
using net::HttpRequestException;
using net::HttpResponse;
using nettest::TestServer;
using nettest::urlEncode;

namespace
{

// HTTPS against loopback servers with throw-away self-signed certificates:
// one valid for 127.0.0.1, one for another name. Skipped without openssl.
class HttpsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The value * exempts every host from proxying, so a proxy named in the environment cannot
        // take over the loopback requests.
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/tumble-https-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        sm_dir = pattern;
        if (!makeCertificate("good", "IP:127.0.0.1") || !makeCertificate("other", "DNS:other.invalid"))
            return;
        sm_http = std::make_unique<TestServer>();
        sm_https = std::make_unique<TestServer>(
            std::vector<std::string>{"--cert", file("good.pem"), "--key", file("good.key")});
    }

    static void TearDownTestSuite()
    {
        sm_https.reset();
        sm_http.reset();
        // An empty sm_dir means mkdtemp failed and there is nothing to delete. The unlink results
        // are ignored because some files may not exist, and rmdir comes last because it only
        // removes an empty folder.
        if (!sm_dir.empty()) {
            for (const char* name : {"good.pem", "good.key", "other.pem", "other.key"})
                unlink(file(name).c_str());
            rmdir(sm_dir.c_str());
        }
        sm_dir.clear();
    }

    void SetUp() override
    {
        if (!sm_https)
            GTEST_SKIP() << "openssl is needed to make test certificates";
        ASSERT_TRUE(sm_http->running()) << sm_http->error();
        ASSERT_TRUE(sm_https->running()) << sm_https->error();
    }

    static std::string file(const std::string& name) { return sm_dir + "/" + name; }

    static bool makeCertificate(const std::string& name, const std::string& altName)
    {
        std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                              " -subj /CN=tumble-test -addext subjectAltName=" +
                              altName + " -keyout " + file(name + ".key") + " -out " + file(name + ".pem") +
                              " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    static int hits(const std::string& path)
    {
        HttpRequest request;
        // The path travels as a query value and has to be encoded: /never is sent as %2Fnever.
        return std::atoi(request.get(sm_http->url("/hits?path=" + urlEncode(path))).body.c_str());
    }

    // Fails the test unless the request is refused for its certificate.
    static void expectRefusedCertificate(HttpRequest& request, const std::string& url)
    {
        try {
            request.get(url);
            ADD_FAILURE() << "an untrusted certificate was accepted";
        } catch (const HttpRequestException& e) {
            // Comparing the text ties the failure to verification; a refused connection, for
            // example, would carry another message and fail here.
            EXPECT_STREQ(e.what(), curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION));
        }
    }

    static inline std::string sm_dir;
    static inline std::unique_ptr<TestServer> sm_http;
    static inline std::unique_ptr<TestServer> sm_https;
};

} // namespace

TEST_F(HttpsTest, PeerAndHostAreVerified)
{
    HttpRequest request;
    // Signed by nobody the system trusts.
    expectRefusedCertificate(request, sm_https->url("/final"));

    // A self-signed certificate is its own issuer, so naming it as the authority is enough to make
    // the chain valid.
    request.setCertificateAuthorities(file("good.pem"));
    HttpResponse response = request.get(sm_https->url("/final"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "final");

    // Trusted, but issued for another host.
    TestServer other({"--cert", file("other.pem"), "--key", file("other.key")});
    ASSERT_TRUE(other.running()) << other.error();
    HttpRequest wrongHost;
    // Trusting other.pem takes the issuer out of the question, which leaves the name as the only
    // reason to refuse.
    wrongHost.setCertificateAuthorities(file("other.pem"));
    expectRefusedCertificate(wrongHost, other.url("/final"));
}

TEST_F(HttpsTest, ARedirectMayNotTurnHttpsIntoHttp)
{
    HttpRequest request;
    request.setCertificateAuthorities(file("good.pem"));
    const std::string plain = sm_http->url("/never");
    struct Case
    {
        const char* name;
        std::string url;
    };
    // In the second case the plain URL is encoded twice, once per redirect: its slash becomes %2F
    // and then %252F. Each hop takes off one level. That case also shows that the rule applies to
    // a later hop, not just to the URL first asked for.
    const Case cases[] = {
        {"https to http", sm_https->url("/redirect?to=" + urlEncode(plain))},
        {"http to https to http",
         sm_http->url("/redirect?to=" + urlEncode(sm_https->url("/redirect?to=" + urlEncode(plain))))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            request.get(c.url);
            ADD_FAILURE() << "the downgrade was followed";
        } catch (const HttpRequestException& e) {
            EXPECT_EQ(std::string(e.what()), "Redirect from https to http refused: " + plain);
        }
    }
    // The refused request never reached the plain server.
    EXPECT_EQ(hits("/never"), 0);

    // Upgrades and https-only chains are fine.
    HttpResponse up = request.get(sm_http->url("/redirect?to=" + urlEncode(sm_https->url("/final"))));
    EXPECT_EQ(up.status, 200);
    // The response carries the URL where the chain ended, not the one requested.
    EXPECT_EQ(up.url, sm_https->url("/final"));
    EXPECT_EQ(request.get(sm_https->url("/redirect?to=/final")).body, "final");
}
