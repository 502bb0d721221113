#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace testhex
{

// Lower- or upper-case hex to bytes; test data only, so no error handling.
inline std::vector<unsigned char> bytes(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string hex(const std::vector<unsigned char>& data)
{
    std::string out;
    char buf[3];
    for (unsigned char b : data) {
        std::snprintf(buf, sizeof(buf), "%02x", b);
        out += buf;
    }
    return out;
}

} // namespace testhex
