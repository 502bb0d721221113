#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

// Facts about the device. Each answers "Unknown" when the system does not
// say; the pixel density is not known here and answers 80.
class DeviceInfo : public lang::Object
{
public:
    class DeviceInfoImpl;

    DeviceInfo();
    ~DeviceInfo() override;

    // The distribution's name and version ("Debian GNU/Linux", "12"), else the
    // kernel's.
    std::string getOSName() const;
    std::string getOSVersion() const;
    // The machine's product name and maker, from the firmware tables.
    std::string getModel() const;
    std::string getManufacturer() const;
    int getPPI() const;

    static bool isSupported() { return true; }

private:
    lang::Ptr<DeviceInfoImpl> m_impl;
};

} // namespace pf
