#pragma once

#include <string>

namespace shell
{

// The per-user folder of the game's settings and saves.
class AppDataFolder
{
public:
    // The data folder under which the game's folder lives: dataHome when it
    // is an absolute path ($XDG_DATA_HOME), else home/.local/share; empty
    // when neither is usable.
    static std::string base(const char* dataHome, const char* home);

    // base/identifier, made ready: when it does not exist yet and
    // base/publisher/product does (the folder of older versions), that one
    // is copied to it; otherwise, or when the copy fails, it is created.
    // The copy goes through a temporary folder, so a failed copy leaves
    // nothing half made, and the older folder is never changed. Names that
    // are not one plain path component ("", ".", "..", or with "/") are not
    // used. Empty when the folder cannot be made; failure, when given, then
    // says why.
    static std::string prepare(const std::string& base, const std::string& identifier,
                               const std::string& publisher, const std::string& product,
                               std::string* failure = nullptr);

    // True for a name that is a single plain path component.
    static bool isPlainName(const std::string& name);
};

} // namespace shell
