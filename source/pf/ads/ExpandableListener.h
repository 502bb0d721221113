#pragma once

namespace ads
{

class Expandable;

// Told about an expandable advertisement; no advertising service exists on
// this platform. Not deleted through this interface.
class ExpandableListener
{
public:
    virtual void onExpandableWillExpand(Expandable&) {}
    virtual void onExpandableHidden(Expandable& expandable) = 0;
    virtual void onExpandableSizeChanged(Expandable&, int, int) {}
    virtual void onExpandableRequestCompleted(Expandable& expandable, bool ok) = 0;

protected:
    ~ExpandableListener() = default;
};

} // namespace ads
