#pragma once

#include "pf/Commerce.h"

#include <string>

namespace pf
{

// Told about store purchases; no store calls it on this platform.
class CommerceListener
{
public:
    enum PaymentStatus
    {
        PAYMENT_STATUS_NONE = 0
    };

    enum PaymentProviderStatus
    {
        PAYMENT_PROVIDER_STATUS_NONE = 0
    };

    virtual ~CommerceListener() {}
    virtual void paymentFinished(const std::string& item, PaymentStatus status, Commerce::CommerceError error) = 0;
    virtual void initFinished(PaymentProviderStatus status) = 0;
    virtual void getPurchaseHistoryFinished(const std::string& history) = 0;
};

} // namespace pf
