extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the chunk and returns its one result as text. Values other than strings and numbers become
// true or false, so nil gives "false". The text is copied before the pop releases it.
std::string evalToString(lua_State* L, const char* chunk) {
  EXPECT_EQ(0, luaL_loadstring(L, chunk));
  EXPECT_EQ(0, lua_pcall(L, 0, 1, 0)) << lua_tostring(L, -1);
  std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : (lua_toboolean(L, -1) ? "true" : "false");
  lua_pop(L, 1);
  return s;
}

}  // namespace

// The interpreter runs on single-precision numbers printed with "%.9g".
TEST(LuaConfig, NumbersAreSinglePrecision) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  EXPECT_EQ(sizeof(lua_Number), sizeof(float));
  EXPECT_EQ("0.100000001", evalToString(L, "return tostring(0.1)"));
  // A float holds 24 significant bits, so 16777217 rounds back to 16777216.
  EXPECT_EQ("true", evalToString(L, "return 2^24 + 1 == 2^24"));
  EXPECT_EQ("16777216", evalToString(L, "return tostring(2^24)"));
  EXPECT_EQ("1.5", evalToString(L, "return tostring(tonumber('1.5'))"));
  lua_close(L);
}
