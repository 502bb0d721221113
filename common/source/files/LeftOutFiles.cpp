/*
 * Remembers, per environment entry, the content file that failed to fill it, so that a later
 * failure for want of that entry can name the cause.
 */
#include "files/LeftOutFiles.h"

#include "io/LoadingFile.h"

const char* const LeftOutFiles::SCRIPT_FUNCTIONS = "(script functions)";

void LeftOutFiles::leaveOut(const std::string& entry, const std::string& file, const std::string& message)
{
    m_entries[entry] = {file, message};
}

void LeftOutFiles::loaded(const std::string& entry) { m_entries.erase(entry); }

void LeftOutFiles::explain(lang::Exception& e, const std::string& entry) const
{
    const auto found = m_entries.find(entry);
    if (found != m_entries.end())
        io::LoadingFile::leftOut(e, found->second.file, found->second.detail);
}

lua::LuaTable LeftOutFiles::table(const lua::LuaObject& env, const char* entry) const
{
    try {
        return env.getTable(entry);
    } catch (lang::Exception& e) {
        explain(e, entry);
        // Rethrows the same object, which explain may have amended through its reference.
        throw;
    }
}
