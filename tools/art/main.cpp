// tumble-art and tumble-sound: draw the game's pictures or synthesise its
// sounds (the same source, built twice with TUMBLE_ART_SOUNDS 0 or 1, so that
// changing one kind does not remake the other).
//
//   tumble-art FOLDER [STAMP]
//   tumble-sound FOLDER [STAMP]
//
// Writes the files into FOLDER (which must exist); then, when given, writes
// STAMP listing them, for the build to depend on.

#include "Art.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    const char* const tool = TUMBLE_ART_SOUNDS ? "tumble-sound" : "tumble-art";
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: " << tool << " FOLDER [STAMP]\n";
        return 2;
    }
    try {
#if TUMBLE_ART_SOUNDS
        const std::vector<std::string> files = art::writeSounds(argv[1]);
#else
        const std::vector<std::string> files = art::writeImages(argv[1]);
#endif
        if (argc == 3) {
            std::ofstream stamp(argv[2], std::ios::trunc);
            for (const std::string& f : files)
                stamp << f << '\n';
            if (!stamp.flush())
                throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
    } catch (const std::exception& e) {
        std::cerr << tool << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
