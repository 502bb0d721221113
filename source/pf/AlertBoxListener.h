#pragma once

namespace pf
{

class AlertBox;

// Told the result when an alert box with this listener closes.
class AlertBoxListener
{
public:
    virtual ~AlertBoxListener() {}
    virtual void onAlertBoxClosed(AlertBox* box, int result) = 0;
};

} // namespace pf
