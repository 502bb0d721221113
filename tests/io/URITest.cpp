/*
 * Pins how io::URI splits a text into its parts and how it normalizes, resolves and relativizes,
 * mostly through tables of inputs and expected results. Each table loop names its row in a
 * SCOPED_TRACE, so that a failure tells the input, and checks with EXPECT, so that the later rows
 * still run. Several rows fix rules of this class that differ from the RFC. Changing an expected
 * value therefore changes what callers may rely on.
 */
#include "io/URI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One text and what each accessor must return for it. A part that is missing is expected as an
// empty text, so the rows do not tell a missing query from an empty one.
struct ParseCase
{
    const char* text;
    const char* scheme;
    const char* authority;
    const char* userinfo;
    // An address in brackets keeps them, and the colons inside do not start a port: [::1]:80 gives
    // the host [::1] and the port 80.
    const char* host;
    // -1 stands for no port, and also for one that is no number (h:abc) or is too large
    // (h:99999999999). A colon with nothing after it gives 0 instead.
    int port;
    const char* path;
    const char* query;
    // A "?" behind the "#" belongs to the fragment: a#b?c has the fragment b?c and no query.
    const char* fragment;
    // What follows the scheme's colon, up to the fragment and with the query: a?b for urn:a?b#c.
    // Without a scheme it starts at the beginning of the text.
    const char* ssp;
    // Decided by the colon, not by a scheme name: ":x" is absolute with an empty scheme. In a/b:c
    // the slash comes before the colon, so there is no scheme.
    bool absolute;
    // A scheme whose rest has no hierarchical form. Even file:/abs/x counts, as it lacks the "//";
    // its path stays empty and the text is found only in the scheme specific part.
    bool opaque;
};

// Rows fill the fields by position, and neighbouring texts have the same type, so two swapped
// columns still compile and show only as failed checks.
const ParseCase PARSE_CASES[] = {
    // text, scheme, authority, userinfo, host, port, path, query, fragment, ssp, absolute, opaque
    {"", "", "", "", "", -1, "", "", "", "", false, false},
    {"bundle:///levels/a.lua", "bundle", "", "", "", -1, "/levels/a.lua", "", "", "///levels/a.lua", true, false},
    {"vfs:///levels/a.lua", "vfs", "", "", "", -1, "/levels/a.lua", "", "", "///levels/a.lua", true, false},
    {"sch://u@h:8080/p/q?x=1#frag", "sch", "u@h:8080", "u", "h", 8080, "/p/q", "x=1", "frag", "//u@h:8080/p/q?x=1",
     true, false},
    {"file:relative/x.txt", "file", "", "", "", -1, "", "", "", "relative/x.txt", true, true},
    {"file:/abs/x", "file", "", "", "", -1, "", "", "", "/abs/x", true, true},
    {"/levels/a.lua", "", "", "", "", -1, "/levels/a.lua", "", "", "/levels/a.lua", false, false},
    {"a/b:c", "", "", "", "", -1, "a/b:c", "", "", "a/b:c", false, false},
    {"C:\\x", "C", "", "", "", -1, "", "", "", "\\x", true, true},
    {"scheme://", "scheme", "", "", "", -1, "", "", "", "//", true, true},
    {"sch://h", "sch", "h", "", "h", -1, "", "", "", "//h", true, false},
    // Without a "/" after the host the authority runs to the end.
    {"sch://h?x=1", "sch", "h?x=1", "", "h?x=1", -1, "", "x=1", "", "//h?x=1", true, false},
    {"sch://[::1]:80/x", "sch", "[::1]:80", "", "[::1]", 80, "/x", "", "", "//[::1]:80/x", true, false},
    {"sch://[::1]/x", "sch", "[::1]", "", "[::1]", -1, "/x", "", "", "//[::1]/x", true, false},
    {"sch://h:abc/x", "sch", "h:abc", "", "h", -1, "/x", "", "", "//h:abc/x", true, false},
    {"sch://h:/x", "sch", "h:", "", "h", 0, "/x", "", "", "//h:/x", true, false},
    {"sch://u:pw@h/x", "sch", "u:pw@h", "u:pw", "h", -1, "/x", "", "", "//u:pw@h/x", true, false},
    {"sch://h:99999999999/x", "sch", "h:99999999999", "", "h", -1, "/x", "", "", "//h:99999999999/x", true, false},
    {"?q#f", "", "", "", "", -1, "", "q", "f", "?q", false, false},
    {"a#b?c", "", "", "", "", -1, "a", "", "b?c", "a", false, false},
    {"//g/y", "", "g", "", "g", -1, "/y", "", "", "//g/y", false, false},
    {":x", "", "", "", "", -1, "", "", "", "x", true, true},
    {"urn:a?b#c", "urn", "", "", "", -1, "", "b", "c", "a?b", true, true},
    {"sch://h/p#f?g", "sch", "h", "", "h", -1, "/p", "", "f?g", "//h/p", true, false},
};

} // namespace

TEST(URI, ParseTable)
{
    for (const ParseCase& c : PARSE_CASES) {
        SCOPED_TRACE(c.text);
        const io::URI u(c.text);
        EXPECT_EQ(c.text, u.toString());
        EXPECT_EQ(c.scheme, u.scheme());
        EXPECT_EQ(c.authority, u.authority());
        EXPECT_EQ(c.userinfo, u.userinfo());
        EXPECT_EQ(c.host, u.host());
        EXPECT_EQ(c.port, u.port());
        EXPECT_EQ(c.path, u.path());
        EXPECT_EQ(c.query, u.query());
        EXPECT_EQ(c.fragment, u.fragment());
        EXPECT_EQ(c.ssp, u.schemeSpecificPart());
        EXPECT_EQ(c.absolute, u.isAbsolute());
        EXPECT_EQ(c.opaque, u.isOpaque());
    }
}

TEST(URI, DefaultCopyAndNullText)
{
    // The cast gives the null the type of a C string; such a text must act like the empty one.
    const io::URI empty, fromNull(static_cast<const char*>(nullptr));
    for (const io::URI* u : {&empty, &fromNull}) {
        EXPECT_EQ("", u->toString());
        EXPECT_EQ(-1, u->port());
        EXPECT_FALSE(u->isAbsolute());
        EXPECT_FALSE(u->isOpaque());
    }
    io::URI a("sch://u@h:1/p?q#f");
    io::URI b = a;
    // Assigning to a after the copy shows that b keeps its own parts: if the two shared them, b
    // would now read "x".
    a = io::URI("x");
    EXPECT_EQ("sch://u@h:1/p?q#f", b.toString());
    EXPECT_EQ(1, b.port());
    EXPECT_EQ("q", b.query());
}

// Each slash parts two pieces, so these rows have one piece more than slashes: a//b/ has three
// slashes and gives four pieces. A leading empty piece marks a path that starts at the root, and
// the empty text still gives one piece.
TEST(URI, PathComponentsKeepEmptyPieces)
{
    EXPECT_EQ((std::vector<std::string>{"", "a", "b"}), io::URI("/a/b").pathComponents());
    EXPECT_EQ((std::vector<std::string>{""}), io::URI("").pathComponents());
    EXPECT_EQ((std::vector<std::string>{"a", "", "b", ""}), io::URI("a//b/").pathComponents());
}

// Empty and "." pieces inside a path go, and ".." takes away the name before it; with no name left
// to take, it stays. In a/../../b the first ".." removes a and the second remains, giving ../b. A
// trailing slash is kept, and an opaque URI comes back unchanged.
TEST(URI, NormalizeTable)
{
    struct Case
    {
        const char* text;
        const char* normalized;
    };
    const Case cases[] = {
        {"sch://h/a/./b/../c", "sch://h/a/c"},
        {"a/../../b", "../b"},
        {"/..", "/.."},
        {"a//b", "a/b"},
        {"a/b/", "a/b/"},
        {"a/.", "a"},
        {"file:///x/../y", "file:///y"},
        {"urn:a?b#c", "urn:a?b#c"},
        {"", ""},
        {"../../a", "../../a"},
        {"/a/b/../../..", "/.."},
        {"sch://h/a/../b?x/../y#z/../w", "sch://h/b?x/../y#z/../w"}, // query and fragment untouched
        {"bundle:///levels//e1/./l1.lua", "bundle:///levels/e1/l1.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.normalized, io::URI(c.text).normalize().toString());
    }
}

// How much of the base is kept depends on the reference. One with a scheme replaces it all, one
// with an authority keeps only the scheme, and one with a rooted path keeps scheme and authority.
// Any other path replaces what follows the base's last slash and is then normalized:
// /dir/page.html with ../up.html becomes /dir/../up.html, then /up.html. An opaque base adds
// nothing, so the reference comes back as it is.
TEST(URI, ResolveTable)
{
    struct Case
    {
        const char* base;
        const char* reference;
        const char* resolved;
    };
    const Case cases[] = {
        {"sch://h/dir/page.html", "other.html", "sch://h/dir/other.html"},
        {"sch://h/dir/page.html", "/abs/x", "sch://h/abs/x"},
        {"sch://h/dir/page.html", "//g/y", "sch://g/y"},
        {"sch://h/dir/page.html", "../up.html", "sch://h/up.html"},
        {"sch://h/dir/page.html", "?q", "sch://h/dir/?q"},
        {"sch://h/dir/page.html", "other://x/y", "other://x/y"},
        {"bundle:///data/levels/", "e1/l1.lua", "bundle:///data/levels/e1/l1.lua"},
        {"sch://h", "a", "sch://h/a"},
        {"urn:opaque", "a/b", "a/b"},
        // A base without a scheme resolves plain paths.
        {"/levels/a.lua", "b.lua", "/levels/b.lua"},
        {"a.lua", "b.lua", "b.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        EXPECT_EQ(c.resolved, io::URI(c.base).resolve(io::URI(c.reference)).toString());
    }
}

// RFC 3986 section 5.4 with the base http://a/b/c/d;p?q. The first table is
// where our rules agree with the RFC; the second pins where they differ: an
// empty reference path always merges with the base folder (the RFC keeps the
// base path and query), a last "." or ".." component does not leave a
// trailing "/", and ".." above the root stays instead of being dropped.
TEST(URI, Rfc3986ReferenceResolution)
{
    const io::URI base("http://a/b/c/d;p?q");
    struct Case
    {
        const char* reference;
        const char* resolved;
    };
    // The ";p" is part of the base's last path piece and goes with it, while the base's query is
    // not carried over. Dots behind "?" or "#" are left alone, and http:g stays whole because it
    // has a scheme of its own, even though it is the base's.
    const Case agree[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"g?y", "http://a/b/c/g?y"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"./", "http://a/b/c/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const Case& c : agree) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(c.resolved, base.resolve(io::URI(c.reference)).toString());
    }
    // For ../../../g the merged path is /b/c/../../../g: two ".." take away c and b, and the third
    // stays, giving /../g. If one of these rules is brought in line with the RFC, its rows belong
    // in the table above.
    const Case differ[] = {
        {"?y", "http://a/b/c/?y"},            // RFC: http://a/b/c/d;p?y
        {"#s", "http://a/b/c/#s"},            // RFC: http://a/b/c/d;p?q#s
        {"", "http://a/b/c/"},                // RFC: http://a/b/c/d;p?q
        {".", "http://a/b/c"},                // RFC: http://a/b/c/
        {"..", "http://a/b"},                 // RFC: http://a/b/
        {"../..", "http://a"},                // RFC: http://a/
        {"./g/.", "http://a/b/c/g"},          // RFC: http://a/b/c/g/
        {"../../../g", "http://a/../g"},      // RFC: http://a/g
        {"../../../../g", "http://a/../../g"}, // RFC: http://a/g
        {"/../g", "http://a/../g"},           // RFC: http://a/g
    };
    for (const Case& c : differ) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(c.resolved, base.resolve(io::URI(c.reference)).toString());
    }
}

TEST(URI, RelativizeTable)
{
    struct Case
    {
        const char* base;
        const char* other;
        const char* relative;
    };
    const Case cases[] = {
        {"sch://h/a/b", "sch://h/a/b/c/d", "c/d"},
        {"sch://h/a/b", "sch://h/a/b/c?q#f", "c?q#f"},
        {"sch://h/a/b", "sch://h/a/b", ""},
        {"sch://h/a/b", "sch://h/a/bc/d", "c/d"}, // a prefix by characters, not components
        {"sch://h/a/b", "sch://g/a/b/c", "sch://g/a/b/c"},
        {"sch://h/a/b", "other://h/a/b/c", "other://h/a/b/c"},
        {"sch://h/a/b", "sch://h/x", "sch://h/x"},
        {"urn:a", "urn:a/b", "urn:a/b"},
        {"/levels/", "/levels/e1/l1.lua", "e1/l1.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " -> " + c.other);
        EXPECT_EQ(c.relative, io::URI(c.base).relativize(io::URI(c.other)).toString());
    }
}
