#pragma once

#include <map>
#include <string>

namespace gr
{
namespace gl
{

// Named copies of a back end's state shadow State::sm_current. Saving and restoring
// rewrite only the shadow, never GL; restoring a name never saved does nothing.
template <class State>
class GL_CachedStates
{
public:
    void save(const std::string& name) { m_states[name] = State::sm_current; }

    void restore(const std::string& name)
    {
        auto it = m_states.find(name);
        if (it != m_states.end())
            State::sm_current = it->second;
    }

private:
    std::map<std::string, State> m_states;
};

} // namespace gl
} // namespace gr
