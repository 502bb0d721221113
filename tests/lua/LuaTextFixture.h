#pragma once

// A Lua state with the writer and the reader of Lua-text tables at hand.

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/log.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "lua/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace luatest
{

using lua::LuaState;
using lua::LuaTable;

// The messages logged under one tag while it lives.
class WarningRecorder : public lang::log::Listener
{
public:
    explicit WarningRecorder(std::string tag = "LuaTable") : m_tag(std::move(tag)) { lang::log::addListener(this); }
    ~WarningRecorder() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override
    {
        if (event.tag == m_tag)
            messages.push_back(event.message);
    }
    std::vector<std::string> messages;

private:
    std::string m_tag;
};

class LuaTextFixture : public ::testing::Test
{
protected:
    LuaState state;

    // The text of the global table `name` written as a whole file.
    std::string written(const char* name)
    {
        io::ByteArrayOutputStream out;
        state.globals().getTable(name).write(out, 0, false);
        return std::string(out.data().begin(), out.data().end());
    }

    std::string writtenFrom(const std::string& code)
    {
        run(state, "t = " + code);
        return written("t");
    }

    LuaTable readText(const std::string& text)
    {
        LuaTable table(&state);
        io::ByteArrayInputStream in(text.data(), int(text.size()));
        table.read(in);
        return table;
    }

    // Raw, deep equality of two Lua tables; linear in their size, however
    // deep they nest.
    bool sameTables(const LuaTable& a, const LuaTable& b)
    {
        lua_State* L = state.getLuaState();
        lua::LuaStackRestore guard(L);
        LuaState::pushTable(L, &a);
        LuaState::pushTable(L, &b);
        return sameAt(L, lua_gettop(L) - 1, lua_gettop(L));
    }

private:
    static int entries(lua_State* L, int t)
    {
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, t)) {
            ++count;
            lua_pop(L, 1);
        }
        return count;
    }

    // Every entry of a is in b, equal, and b has no more.
    static bool sameAt(lua_State* L, int a, int b)
    {
        if (!lua_checkstack(L, 4))
            return false;
        lua_pushnil(L);
        while (lua_next(L, a)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, b);
            bool same = lua_type(L, -1) == lua_type(L, -2);
            if (same && lua_istable(L, -1))
                same = sameAt(L, lua_gettop(L) - 1, lua_gettop(L));
            else if (same)
                same = lua_rawequal(L, -1, -2) != 0;
            lua_pop(L, 2);
            if (!same) {
                lua_pop(L, 1);
                return false;
            }
        }
        return entries(L, a) == entries(L, b);
    }
};

} // namespace luatest
