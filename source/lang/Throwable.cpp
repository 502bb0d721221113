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

Throwable::Throwable(const Throwable& other)
    : std::exception(other),
      m_message(other.m_message),
      m_text(other.m_text),
      m_loadingFile(other.m_loadingFile),
      m_leftOutFile(other.m_leftOutFile)
{
}

Throwable& Throwable::operator=(const Throwable& other)
{
    std::exception::operator=(other);
    m_message = other.m_message;
    m_text = other.m_text;
    m_loadingFile = other.m_loadingFile;
    m_leftOutFile = other.m_leftOutFile;
    return *this;
}

Throwable::~Throwable() {}

const char* Throwable::what() const noexcept
{
    return m_text.c_str();
}

void Throwable::showExceptionDialog() {}

} // namespace lang
