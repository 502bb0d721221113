/*
 * Gathers facts about the machine and its user: machine id, system name and version, hardware
 * names and preferred languages. They come from small text files and environment variables, with
 * uname as the fallback for the system's name and version. Text is trimmed and checked on the way,
 * and a source that is missing or malformed leads to an empty result instead of an error.
 */
#include "platform/SystemInfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace platform
{

namespace
{

// At most limit bytes of the file; "" when it cannot be opened.
std::string readSmallFile(const char* path, size_t limit)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return std::string();
    // The buffer starts at the full limit and shrinks to the bytes read, so the file's size need
    // not be known beforehand.
    std::string text(limit, '\0');
    const size_t n = std::fread(&text[0], 1, limit, file);
    std::fclose(file);
    text.resize(n);
    return text;
}

// The casts matter: isspace is undefined for negative values, which bytes above 127 become where
// char is signed.
std::string trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The second file is read when the first is missing or empty, not when the first merely lacks the
// key.
std::string osRelease(const char* key)
{
    std::string text = readSmallFile("/etc/os-release", 16384);
    if (text.empty())
        text = readSmallFile("/usr/lib/os-release", 16384);
    return SystemInfo::osReleaseValue(text, key);
}

std::string firmwareField(const char* name)
{
    return trim(readSmallFile((std::string("/sys/devices/virtual/dmi/id/") + name).c_str(), 256));
}

// "de_DE.UTF-8@euro" -> "de_DE"; "" for the C and POSIX locales.
std::string languageOf(const std::string& locale)
{
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return std::string();
    // Drops names with other characters, such as a locale given as a path with slashes.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return std::string();
    return name;
}

// A repeated language keeps its first, more preferred place.
void addLanguage(std::vector<std::string>& languages, const std::string& locale)
{
    const std::string language = languageOf(locale);
    if (!language.empty() && std::find(languages.begin(), languages.end(), language) == languages.end())
        languages.push_back(language);
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::vector<char> SystemInfo::machineId(const std::string& path)
{
    const std::string text = trim(readSmallFile(path.c_str(), 64));
    // The 64-byte read leaves room for the 32 digits and a line end; any other trimmed length is
    // refused.
    if (text.size() != 32)
        return std::vector<char>();
    std::vector<char> bytes(16);
    for (size_t i = 0; i < 16; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::vector<char>();
        // Two digits make one byte, high digit first: "a7" gives 10 * 16 + 7 = 167.
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string SystemInfo::osName()
{
    std::string name = osRelease("NAME");
    utsname uts;
    if (name.empty() && uname(&uts) == 0)
        name = uts.sysname;
    return name;
}

std::string SystemInfo::osVersion()
{
    std::string version = osRelease("VERSION_ID");
    utsname uts;
    if (version.empty() && uname(&uts) == 0)
        version = uts.release;
    return version;
}

std::string SystemInfo::model()
{
    return firmwareField("product_name");
}

std::string SystemInfo::manufacturer()
{
    return firmwareField("sys_vendor");
}

std::vector<std::string> SystemInfo::preferredLanguages()
{
    std::vector<std::string> languages;
    // The first variable that is not empty decides, even when it names no language: LC_ALL=C with
    // LANG=de_DE gives an empty list.
    std::string locale = environment("LC_ALL");
    if (locale.empty())
        locale = environment("LC_MESSAGES");
    if (locale.empty())
        locale = environment("LANG");
    // As gettext does, LANGUAGE counts only while a real locale is selected.
    if (!languageOf(locale).empty()) {
        const std::string list = environment("LANGUAGE");
        size_t start = 0;
        // "de:en" is cut at 2 and then at its end, 5; start becomes 6 and the loop stops. Empty
        // entries are dropped by addLanguage.
        while (start <= list.size()) {
            const size_t colon = std::min(list.find(':', start), list.size());
            addLanguage(languages, list.substr(start, colon - start));
            start = colon + 1;
        }
    }
    // The locale comes after the list: LANGUAGE=de:en with LANG=en_US.UTF-8 gives de, en, en_US.
    addLanguage(languages, locale);
    return languages;
}

std::string SystemInfo::osReleaseValue(const std::string& text, const std::string& key)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        // The "=" must follow the key directly, so VERSION does not match a VERSION_ID line.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=')
            continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
            const char quote = value[0];
            std::string unquoted;
            for (size_t i = 1; i + 1 < value.size(); ++i) {
                // A backslash escapes the next character inside double quotes; in single quotes it
                // stays as it is. The bound keeps the closing quote from being taken as the
                // escaped character.
                if (quote == '"' && value[i] == '\\' && i + 2 < value.size())
                    ++i;
                unquoted += value[i];
            }
            value = unquoted;
        }
        // The first matching line wins, even when its value is empty.
        return value;
    }
    return std::string();
}

} // namespace platform
