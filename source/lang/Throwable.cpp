#include "lang/Throwable.h"

#include "lang/log.h"

namespace lang
{

Throwable::Throwable() {}

Throwable::Throwable(const Format& message) : m_message(message), m_text(message.format())
{
    // The origin is fixed: every exception's creation reports this module.
    log::log("Throwable", "source/lang/Throwable", "Throwable", 25, log::WARNING, "Created Throwable( \"%s\" )",
             what());
}

Throwable::~Throwable() {}

const char* Throwable::what() const noexcept
{
    return m_text.c_str();
}

void Throwable::showExceptionDialog() {}

} // namespace lang
