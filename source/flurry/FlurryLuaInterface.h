#pragma once

#include "lua/LuaObject.h"

#include <string>

namespace flurry
{

class Flurry;

// The scripts' global table "Flurry": logEvent, startSession and endSession,
// forwarded to a facade it does not own (the facade must outlive it).
class FlurryLuaInterface : public lua::LuaObject
{
public:
    // Registers the natives and sets the global "Flurry" to this table.
    FlurryLuaInterface(lua::LuaState* state, Flurry* flurry);
    ~FlurryLuaInterface() override;

private:
    Flurry* m_flurry;

    // Flurry.logEvent(name [, key | table | key, value]): the name, and in the
    // three-argument form the key and value, must be strings (numbers do not
    // count); a table contributes its string-to-string entries; any other
    // shape logs no parameters.
    int logEvent(lua::LuaState* state);
    void startSession(const std::string& key);
    void endSession();
};

} // namespace flurry
