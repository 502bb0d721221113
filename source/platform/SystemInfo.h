#pragma once

#include <string>
#include <vector>

namespace platform
{

// Facts about the machine and the user that Linux offers. Every query
// answers an empty value when the system does not give one.
class SystemInfo
{
public:
    // The 16 bytes of the machine identifier in the file (by default
    // "/etc/machine-id": 32 hex digits and a newline); empty when the file
    // cannot be read or holds anything else.
    static std::vector<char> machineId(const std::string& path = "/etc/machine-id");

    // The distribution's name and version from /etc/os-release (NAME,
    // VERSION_ID), else the kernel's name and release.
    static std::string osName();
    static std::string osVersion();
    // The machine's product name and maker from the firmware tables.
    static std::string model();
    static std::string manufacturer();

    // The user's languages, most preferred first, as language or
    // language_TERRITORY ("de_DE"): LANGUAGE's list, then the first of LC_ALL,
    // LC_MESSAGES and LANG that is set; the "C" and "POSIX" locales give none.
    // No duplicates.
    static std::vector<std::string> preferredLanguages();

    // The value of key in an os-release style text (KEY=value lines, values
    // optionally quoted); empty when absent.
    static std::string osReleaseValue(const std::string& text, const std::string& key);
};

} // namespace platform
