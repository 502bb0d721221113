#pragma once

#include <string>

namespace pf
{

// A player of the platform's game service.
struct GameCenterPlayer
{
    // The service's player identifier.
    std::string identifier;
    std::string alias;
};

} // namespace pf
