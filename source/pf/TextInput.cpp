/*
 * Behaves as an input that is never active: activate() drops its text and observer, so input()
 * stays empty whatever was passed in.
 */
#include "pf/TextInput.h"

namespace pf
{

class TextInput::TextInputImpl : public lang::Object
{
};

TextInput::TextInput() : m_impl(new TextInputImpl) {}

TextInput::~TextInput() {}

void TextInput::activate(const std::string&, TextInputObserver*) {}
void TextInput::deactivate() {}
void TextInput::hideVirtualKeyboard() {}
bool TextInput::isActive() const { return false; }
bool TextInput::isVirtualKeyboardVisible() { return false; }
std::string TextInput::input() const { return std::string(); }

} // namespace pf
