#pragma once

#include <string>
#include <vector>

namespace art
{

// Draws every picture of the game as a PNG file into folder; returns the file
// names. Throws std::runtime_error when a file cannot be written.
std::vector<std::string> writeImages(const std::string& folder);

// Synthesises every sound of the game as a 16-bit mono WAV file (22050 Hz)
// into folder; returns the file names.
std::vector<std::string> writeSounds(const std::string& folder);

} // namespace art
