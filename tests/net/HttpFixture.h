#pragma once

#include "TestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace nettest
{

// One plain-HTTP loopback server per test suite.
class HttpFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Requests to the loopback server must never go through a proxy.
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
        sm_server = std::make_unique<TestServer>();
    }

    static void TearDownTestSuite() { sm_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(sm_server->running()) << sm_server->error();
    }

    static std::string url(const std::string& path) { return sm_server->url(path); }

    static inline std::unique_ptr<TestServer> sm_server;
};

} // namespace nettest
