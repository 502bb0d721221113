/*
 * Passes web addresses to xdg-open after checking their text; the other launch requests get a
 * constant answer. openURL() goes through isOpenableURL() first, so the public check and the
 * launch cannot disagree.
 */
#include "pf/Launcher.h"

#include "io/URI.h"
#include "lang/String.h"
#include "platform/Process.h"

namespace pf
{

class Launcher::LauncherImpl : public lang::Object
{
public:
    bool openURL(const std::string& url) { return platform::Process::spawnDetached("xdg-open", {url}); }
};

Launcher::Launcher() : m_impl(new LauncherImpl) {}

Launcher::~Launcher() {}

bool Launcher::isOpenableURL(const std::string& url)
{
    for (char c : url) {
        // Where char is signed, a byte such as 0xC3 would be negative without the cast and count
        // as a control character, refusing URLs with non-ASCII text.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    const io::URI uri(url);
    // Schemes are case-insensitive, so "HTTP" has to pass as "http".
    const std::string scheme = lang::string::tolower(uri.scheme());
    if (scheme != "http" && scheme != "https")
        return false;
    return !uri.isOpaque() && !uri.host().empty();
}

bool Launcher::openURL(const std::string& url)
{
    return isOpenableURL(url) && m_impl->openURL(url);
}

bool Launcher::open(const std::string&) { return false; }
bool Launcher::openProgram(const std::string&) { return false; }
bool Launcher::canOpenProgram(const std::string&) { return false; }
bool Launcher::openSMS(const std::string&, const std::string&, const std::string&, const std::string&) { return false; }
bool Launcher::openEmail(const std::string&, const std::string&, const std::string&) { return false; }
bool Launcher::canOpenEmail() { return false; }
void Launcher::setDelegate(LauncherDelegate*) {}

} // namespace pf
