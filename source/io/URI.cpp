/*
 * Splits URI text into its parts and builds new URIs from them. The constructors given text run
 * parse() once, which calls parseAuthority() for the part after "//". normalize(), resolve() and
 * relativize() change nothing in place: they assemble new text and parse it again, so the
 * delimiters they write decide how the result is split.
 */
#include "io/URI.h"

#include "lang/String.h"

#include <climits>

namespace io
{

URI::URI() : m_port(-1), m_absolute(false), m_opaque(false)
{
}

URI::URI(const std::string& text) : m_text(text), m_port(-1), m_absolute(false), m_opaque(false)
{
    parse();
}

URI::URI(const char* text) : m_text(text ? text : ""), m_port(-1), m_absolute(false), m_opaque(false)
{
    parse();
}

void URI::parse()
{
    const std::string& t = m_text;
    const size_t end = t.size();
    if (end == 0)
        return;

    size_t p = 0;
    // A "/" before the ":" rules out a scheme: "a/b:c" is a plain path.
    size_t first = t.find_first_of(":/");
    if (first != std::string::npos && t[first] == ':') {
        m_scheme = t.substr(0, first);
        m_absolute = true;
        p = first + 1;
    }

    // The first of the two decides: "a#b?c" has the fragment "b?c" and no query.
    size_t q = t.find_first_of("#?", p);
    if (q == std::string::npos)
        q = end;
    size_t hash = end; // the "#" that starts the fragment, or the end
    if (q < end && t[q] == '?') {
        hash = t.find('#', q + 1);
        if (hash == std::string::npos)
            hash = end;
        m_query = t.substr(q + 1, hash - q - 1);
    } else if (q < end) {
        hash = q;
    }
    if (hash < end)
        m_fragment = t.substr(hash + 1);
    // Includes the query: "mailto:a?b#c" gives "a?b".
    m_schemeSpecificPart = t.substr(p, hash - p);

    if (p + 2 < end && t[p] == '/' && t[p + 1] == '/') {
        size_t slash = t.find('/', p + 2);
        m_authority = t.substr(p + 2, slash == std::string::npos ? std::string::npos : slash - p - 2);
        parseAuthority();
        if (slash != std::string::npos)
            m_path = q > slash ? t.substr(slash, q - slash) : t.substr(slash);
        return;
    }
    if (m_absolute) {
        m_opaque = true;
        return;
    }
    m_path = t.substr(0, q);
}

void URI::parseAuthority()
{
    const std::string& a = m_authority;
    size_t at = a.find('@');
    size_t hostStart = 0;
    if (at != std::string::npos) {
        m_userinfo = a.substr(0, at);
        hostStart = at + 1;
    }
    // Only a ":" that comes after every other delimiter separates a port, so
    // a bracketed address without a port keeps its colons.
    size_t last = a.find_last_of(":/?#[]@");
    // "[::1]" ends in "]", so all of it is host; "[::1]:80" splits at its last ":"; in "u:p@h" the
    // "@" comes later, so there is no port.
    if (last == std::string::npos || a[last] != ':') {
        m_host = a.substr(hostStart);
        return;
    }
    m_host = last > hostStart ? a.substr(hostStart, last - hostStart) : std::string();
    const std::string portText = a.substr(last + 1);
    long long value = 0;
    for (char c : portText) {
        if (c < '0' || c > '9')
            return;
        // value is at most INT_MAX before this step, so the product fits in long long.
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return; // out of range: no port rather than a wrapped one
    }
    m_port = static_cast<int>(value);
}

std::vector<std::string> URI::pathComponents() const
{
    return lang::string::split(m_path, "/");
}

URI URI::normalize() const
{
    const std::vector<std::string> components = pathComponents();
    std::vector<std::string> kept;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& c = components[i];
        if (c == ".")
            continue;
        if (c == "..") {
            // Only a name is cancelled: "a/../../b" gives "../b", and the empty first component of
            // a rooted path stays.
            if (!kept.empty() && kept.back() != ".." && !kept.back().empty())
                kept.pop_back();
            else
                kept.push_back(c);
            continue;
        }
        // Joined again, an empty first or last component gives the leading or trailing "/"; those
        // between come from doubled slashes.
        if (!c.empty() || i == 0 || i + 1 == components.size())
            kept.push_back(c);
    }

    std::string text;
    if (!m_scheme.empty())
        text += m_scheme + ":";
    if (m_opaque)
        text += m_schemeSpecificPart;
    if (!m_authority.empty() || (!m_scheme.empty() && !m_opaque))
        text += "//" + m_authority;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            text += "/";
        text += kept[i];
    }
    if (!m_query.empty() && !m_opaque) // an opaque URI's query is inside its scheme-specific part
        text += "?" + m_query;
    if (!m_fragment.empty())
        text += "#" + m_fragment;
    return URI(text);
}

URI URI::resolve(const URI& reference) const
{
    if (reference.isAbsolute() || m_opaque)
        return reference;

    // A base without a scheme gives a result without one (rather than a text
    // starting with "://"), so that plain paths resolve against each other.
    std::string text;
    if (m_absolute)
        text += m_scheme + ":";
    // Such a reference takes only the scheme from the base.
    if (!reference.authority().empty()) {
        text += "//" + reference.authority() + reference.path();
    } else {
        if (m_absolute || !m_authority.empty())
            text += "//" + m_authority;
        if (!reference.path().empty() && reference.path()[0] == '/') {
            text += reference.path();
        } else {
            size_t slash = m_path.rfind('/');
            if (slash != std::string::npos)
                text += m_path.substr(0, slash + 1);
            else if (m_absolute || !m_authority.empty())
                text += "/";
            text += reference.path();
        }
    }
    // The base's own query and fragment are dropped.
    if (!reference.query().empty())
        text += "?" + reference.query();
    if (!reference.fragment().empty())
        text += "#" + reference.fragment();
    return URI(text).normalize();
}

URI URI::relativize(const URI& other) const
{
    if (m_opaque || other.m_opaque || m_scheme != other.m_scheme || m_authority != other.m_authority ||
        other.m_path.compare(0, m_path.size(), m_path) != 0)
        return other;
    std::string rest = other.m_path.substr(m_path.size());
    if (!other.m_query.empty())
        rest += "?" + other.m_query;
    if (!other.m_fragment.empty())
        rest += "#" + other.m_fragment;
    // With a "/" in front, resolve() would replace the whole path of the base.
    if (!rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
    return URI(rest);
}

} // namespace io
