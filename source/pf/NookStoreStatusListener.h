#pragma once

// Told when the device's store becomes reachable or not; no store calls it on
// this platform. Not deleted through this interface.
class NookStoreStatusListener
{
public:
    virtual void storeStatusChanged(bool available) = 0;

protected:
    ~NookStoreStatusListener() = default;
};
