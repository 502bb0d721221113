#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

class LauncherDelegate;

// Hands URLs to the desktop's default handler.
class Launcher : public lang::Object
{
public:
    class LauncherImpl;

    Launcher();
    ~Launcher() override;

    // Opens an http or https URL (with a host) in the default handler, through
    // xdg-open with the URL as its one argument; no shell sees it. Any other
    // scheme, a text that is no such URL, or one holding control characters
    // answers false, as does a handler that cannot be started.
    bool openURL(const std::string& url);

    // Not offered here: all answer false.
    bool open(const std::string& path);
    bool openProgram(const std::string& program);
    bool canOpenProgram(const std::string& program);
    bool openSMS(const std::string& number, const std::string& text, const std::string& a, const std::string& b);
    bool openEmail(const std::string& to, const std::string& subject, const std::string& body);
    bool canOpenEmail();
    // Ignored.
    void setDelegate(LauncherDelegate* delegate);

    static bool isSupported() { return true; }

    // Whether openURL would hand the text on.
    static bool isOpenableURL(const std::string& url);

private:
    lang::Ptr<LauncherImpl> m_impl;
};

} // namespace pf
