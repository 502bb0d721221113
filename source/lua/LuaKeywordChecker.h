#pragma once

#include <map>
#include <string>

namespace lua
{

// Decides which table keys the Lua-text writer may write as bare names.
class LuaKeywordChecker
{
public:
    // True for a non-empty ASCII identifier ([A-Za-z_][A-Za-z0-9_]*) that is
    // not one of the 21 reserved words of Lua 5.1.
    static bool isValidKeyName(const char* name);

private:
    LuaKeywordChecker();

    std::map<std::string, bool> m_keywords;
};

} // namespace lua
