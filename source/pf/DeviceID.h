#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace pf
{

// A stable per-machine identifier.
class DeviceID : public lang::Object
{
public:
    class Impl;

    // Reads the machine's identifier file, "/etc/machine-id".
    DeviceID();
    // Reads the given identifier file instead (32 hex digits).
    explicit DeviceID(const std::string& idFile);
    ~DeviceID() override;

    // The 16 bytes of the machine identifier, or the 11 bytes of
    // "unavailable" when it cannot be read.
    std::vector<char> getDeviceID();
    // The SHA-1 of those bytes, 40 upper-case hex characters.
    std::string getDeviceIDHash();

    static std::string emptyID() { return "unavailable"; }
    static bool isSupported() { return true; }

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace pf
