#include "shell/AppDataFolder.h"

#include "lang/log.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace shell
{

std::string AppDataFolder::base(const char* dataHome, const char* home)
{
    if (dataHome && dataHome[0] == '/')
        return dataHome;
    if (home && home[0] == '/')
        return (fs::path(home) / ".local" / "share").string();
    return std::string();
}

bool AppDataFolder::isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string AppDataFolder::prepare(const std::string& base, const std::string& identifier,
                                   const std::string& publisher, const std::string& product, std::string* failure)
{
    const auto fail = [failure](const std::string& why) {
        if (failure)
            *failure = why;
        return std::string();
    };
    if (base.empty())
        return fail("no folder to make it in");
    if (!isPlainName(identifier))
        return fail("\"" + identifier + "\" is not a folder name");
    const fs::path folder = fs::path(base) / identifier;
    std::error_code error;
    if (fs::is_directory(folder, error))
        return folder.string();

    if (isPlainName(publisher) && isPlainName(product)) {
        const fs::path older = fs::path(base) / publisher / product;
        if (fs::is_directory(older, error)) {
            const fs::path staging = fs::path(base) / (identifier + ".copying");
            fs::remove_all(staging, error);
            error.clear();
            fs::copy(older, staging, fs::copy_options::recursive, error);
            if (!error)
                fs::rename(staging, folder, error);
            if (!error)
                return folder.string();
            lang::log::log("Shell", __FILE__, __func__, __LINE__, lang::log::WARNING,
                           "Unable to copy %s to %s: %s\n", older.string().c_str(), folder.string().c_str(),
                           error.message().c_str());
            std::error_code ignored;
            fs::remove_all(staging, ignored);
        }
    }
    error.clear();
    fs::create_directories(folder, error);
    if (error)
        return fail(error.message());
    if (!fs::is_directory(folder, error))
        return fail(error ? error.message() : "it is not a folder");
    return folder.string();
}

} // namespace shell
