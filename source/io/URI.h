#pragma once

#include <string>
#include <vector>

namespace io
{

// A resource identifier such as bundle:///levels/ or vfs:///levels/a.lua,
// split once at construction into scheme, authority (user information, host,
// port), path, query, fragment and scheme-specific part. The rules are our
// own simple textual ones: nothing is validated or percent-decoded, and every
// text yields some split.
//
// - The scheme is the text before the first ":" unless a "/" comes first; a
//   URI with a scheme (even an empty one) is absolute.
// - "//" right after the scheme (or at the start) begins the authority, which
//   runs to the next "/" (or the end, then swallowing a query or fragment).
// - A URI with a scheme and no authority is opaque: its path is empty and the
//   scheme-specific part carries everything (file:notes.txt).
class URI
{
public:
    URI();
    URI(const std::string& text);
    URI(const char* text);

    const std::string& scheme() const { return m_scheme; }
    const std::string& authority() const { return m_authority; }
    const std::string& userinfo() const { return m_userinfo; }
    const std::string& host() const { return m_host; }
    // -1 when there is none, 0 for an empty port text ("h:").
    int port() const { return m_port; }
    const std::string& path() const { return m_path; }
    const std::string& query() const { return m_query; }
    const std::string& fragment() const { return m_fragment; }
    // After the scheme's ":" up to the fragment: authority, path and query.
    const std::string& schemeSpecificPart() const { return m_schemeSpecificPart; }
    bool isAbsolute() const { return m_absolute; }
    bool isOpaque() const { return m_opaque; }
    // The text given at construction, unchanged.
    const std::string& toString() const { return m_text; }

    // The path split at every "/", empty pieces included (/a/b gives "", a, b).
    std::vector<std::string> pathComponents() const;

    // Drops "." and inner empty components and folds "x/.." pairs; a ".."
    // that has nothing left to fold stays.
    URI normalize() const;
    // The reference resolved against this URI as base, normalised. An
    // absolute reference, or an opaque base, gives the reference itself.
    URI resolve(const URI& reference) const;
    // other relative to this URI when both share scheme and authority and
    // this path is a character prefix of other's; otherwise other itself.
    URI relativize(const URI& other) const;

private:
    std::string m_text;
    std::string m_scheme;
    std::string m_authority;
    std::string m_userinfo;
    std::string m_host;
    int m_port;
    std::string m_path;
    std::string m_query;
    std::string m_fragment;
    std::string m_schemeSpecificPart;
    bool m_absolute;
    bool m_opaque;

    void parse();
    void parseAuthority();
};

} // namespace io
