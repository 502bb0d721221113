#pragma once

#include "lang/Exception.h"
#include "lang/Throwable.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"

#include <map>
#include <string>

// The entries of the scripts' environment that a content file fills and
// whose file was left out: its failure was logged and the start-up or the
// level went on without it. A later failure for want of such an entry names
// that file and why it was left out (io::LoadingFile::leftOut); no other
// failure does. Reading the file again forgets it.
class LeftOutFiles
{
public:
    // The entry that the game script answers for: the script functions.
    static const char* const SCRIPT_FUNCTIONS;

    // file, which fills entry, failed with message and was left out.
    void leaveOut(const std::string& entry, const std::string& file, const std::string& message);
    // The file that fills entry was read.
    void loaded(const std::string& entry);
    // Names on e, a failure for want of entry, the file left out that fills
    // it; nothing when none was.
    void explain(lang::Exception& e, const std::string& entry) const;
    // env[entry] as a table; the table-access error otherwise, naming the
    // file left out that fills it.
    lua::LuaTable table(const lua::LuaObject& env, const char* entry) const;

private:
    std::map<std::string, lang::Throwable::FileNote> m_entries;
};
