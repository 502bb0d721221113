#pragma once

#include <string>

namespace pf
{

// Told about text entered through pf::TextInput. Not deleted through this
// interface.
class TextInputObserver
{
public:
    // The user confirmed text (key: the confirming key); true accepts it.
    virtual bool acceptInput(const std::string& text, unsigned short key) = 0;
    virtual void inputChanged(const std::string& text) = 0;

protected:
    ~TextInputObserver() = default;
};

} // namespace pf
