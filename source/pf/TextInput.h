#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf
{

class TextInputObserver;

// Text entry through a virtual keyboard or an input field; not offered here,
// so it never becomes active and never calls its observer.
class TextInput : public lang::Object
{
public:
    class TextInputImpl;

    TextInput();
    ~TextInput() override;

    void activate(const std::string& initialText, TextInputObserver* observer);
    void deactivate();
    void hideVirtualKeyboard();
    bool isActive() const;
    bool isVirtualKeyboardVisible();
    std::string input() const;

    static bool isSupported() { return false; }

private:
    lang::Ptr<TextInputImpl> m_impl;
};

} // namespace pf
