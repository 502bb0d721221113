#pragma once

// A context without a device whose images are all 256 x 256, and a bundle root in
// a temporary folder holding the one image file the seeds name ("a.png").

#include "FuzzSupport.h"

#include "gr/FakeContext.h"
#include "gr/ResourceStubs.h"

#include "io/detail.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz
{

class SizedImage : public grtest::StubImage
{
public:
    int width() const override { return 256; }
    int height() const override { return 256; }
};

class SizedContext : public grtest::FakeContext
{
public:
    gr::Image* createImage(io::InputStream&, const std::string&) override { return new SizedImage; }
};

// Made once per process; returns the root folder.
inline const std::string& bundleRoot()
{
    static const std::string root = [] {
        char pattern[] = "/tmp/tumble-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        const std::string folder = made;
        if (FILE* f = std::fopen((folder + "/a.png").c_str(), "wb"))
            std::fclose(f);
        io::detail::setBundlePath(folder);
        return folder;
    }();
    return root;
}

} // namespace fuzz
