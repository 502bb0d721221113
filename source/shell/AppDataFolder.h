#pragma once

#include <cstddef>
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
    // base/publisher/product is a folder or a link to one (the folder of
    // older versions), that one is copied to it; otherwise it is created.
    // The copy takes regular files and folders only and follows no link
    // inside the older folder; what cannot be read (a file or folder the
    // user may not read, a read error half-way through a file) is left out
    // whole, so every file copied is whole. What it leaves out is logged as
    // a warning, with the reason. It goes through a temporary folder whose
    // files and folders are synced to the device before a rename publishes
    // it, so a copy cut short leaves nothing half made, and the older folder
    // is never changed. An older folder that cannot be read at all gives an
    // empty folder. A copy that cannot be written (a full disk) makes no
    // folder: the game runs without one and the next start tries again. A
    // folder whose path leaves no room for the paths of its files (see
    // holdsFileNames) is not used either. Names that are not one plain path
    // component ("", ".", "..", or with "/") are not used. Empty when there
    // is no folder; failure, when given, then says why.
    static std::string prepare(const std::string& base, const std::string& identifier,
                               const std::string& publisher, const std::string& product,
                               std::string* failure = nullptr);

    // True for a name that is a single plain path component.
    static bool isPlainName(const std::string& name);

    // True when a file name of FILE_NAME_ROOM characters still fits the
    // path names through which the streams open files in folder.
    static bool holdsFileNames(const std::string& folder);
    static const size_t FILE_NAME_ROOM = 32;
};

} // namespace shell
