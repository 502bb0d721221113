/*
 * Tests a table key in two stages, characters first and then the reserved words: _x1 passes both,
 * 1x fails on its first character, and end fails only the lookup.
 */
#include "lua/LuaKeywordChecker.h"

namespace lua
{

LuaKeywordChecker::LuaKeywordChecker()
{
    static const char* const KEYWORDS[] = {"and",   "break", "do",     "else", "elseif", "end",   "false",
                                           "for",   "function", "if",  "in",   "local",  "nil",   "not",
                                           "or",    "repeat", "return", "then", "true",   "until", "while"};
    for (const char* keyword : KEYWORDS)
        m_keywords[keyword] = true;
}

bool LuaKeywordChecker::isValidKeyName(const char* name)
{
    // Built on the first call and then only read; C++ runs this initialization once even if
    // threads race.
    static const LuaKeywordChecker checker;
    if (!name || !name[0])
        return false;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!isLetter(name[0]))
        return false;
    for (const char* p = name + 1; *p; ++p) {
        if (!isLetter(*p) && !(*p >= '0' && *p <= '9'))
            return false;
    }
    return checker.m_keywords.find(name) == checker.m_keywords.end();
}

} // namespace lua
