#pragma once

#include "lang/Format.h"

#include <exception>
#include <string>

namespace lang
{

// Root of every exception: a message pattern with its arguments and the text
// expanded once at construction. Made from a message it writes one WARNING
// log event "Created Throwable( \"<text>\" )" with the tag "Throwable";
// default construction and copies log nothing. Subclasses add no fields.
class Throwable : public std::exception
{
public:
    Throwable();
    // Throws lang::FormatException when the message's pattern is malformed.
    explicit Throwable(const Format& message);
    Throwable(const Throwable& other);
    Throwable& operator=(const Throwable& other);
    ~Throwable() override;

    const Format& getMessage() const { return m_message; }
    const char* what() const noexcept override;

    // Shows nothing on this platform; callers rely on their own log line.
    static void showExceptionDialog();

private:
    Format m_message;
    std::string m_text;
};

} // namespace lang
