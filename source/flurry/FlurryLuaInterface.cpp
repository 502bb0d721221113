/*
 * Makes the analytics facade callable from scripts: the constructor publishes the table, and each
 * native checks for a null facade, so scripts can call it with no effect when there is none.
 */
#include "flurry/FlurryLuaInterface.h"

#include "flurry/Flurry.h"

#include <map>

namespace flurry
{

FlurryLuaInterface::FlurryLuaInterface(lua::LuaState* state, Flurry* flurry) : lua::LuaObject(state), m_flurry(flurry)
{
    // logEvent takes the raw state because its arguments vary in number and type; the session
    // calls have fixed signatures.
    registerLuaMethod("logEvent", this, &FlurryLuaInterface::logEvent);
    registerMethod("startSession", this, &FlurryLuaInterface::startSession);
    registerMethod("endSession", this, &FlurryLuaInterface::endSession);
    state->globals().setTable("Flurry", *this);
}

FlurryLuaInterface::~FlurryLuaInterface() {}

int FlurryLuaInterface::logEvent(lua::LuaState* state)
{
    using Type = lua::LuaState::Type;
    const std::string name = state->toString(1);
    const int count = state->top();
    std::map<std::string, std::string> parameters;
    if (count == 2 && state->type(2) == Type::TYPE_STRING) {
        parameters[state->toString(2)] = std::string();
    } else if (count == 2 && state->isTable(2)) {
        // The nil key starts the traversal; each next then leaves a key at -2 and its value at -1.
        state->pushNil();
        while (state->next(2)) {
            if (state->type(-2) == Type::TYPE_STRING && state->type(-1) == Type::TYPE_STRING)
                parameters[state->toString(-2)] = state->toString(-1);
            // Drops only the value, since next needs the key to find the following entry.
            state->pop(1);
        }
    } else if (count == 3) {
        const std::string key = state->toString(2);
        parameters[key] = state->toString(3);
    }
    if (m_flurry)
        m_flurry->logEvent(name, parameters);
    return 0;
}

void FlurryLuaInterface::startSession(const std::string& key)
{
    if (m_flurry)
        m_flurry->startSession(key);
}

void FlurryLuaInterface::endSession()
{
    if (m_flurry)
        m_flurry->endSession();
}

} // namespace flurry
