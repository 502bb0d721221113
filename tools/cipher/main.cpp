// Content tool: enciphers or deciphers one file with the engine's file cipher
// (AES-CBC, zero IV, PKCS#7) under the built-in content or save key or a
// given key. Keys are never printed.

#include "lang/Exception.h"
#include "util/AES.h"
#include "util/Base16.h"
#include "util/CipherKeys.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

const char* const USAGE =
    "usage: tumble-cipher encrypt|decrypt [key] INPUT OUTPUT\n"
    "  key (default --content):\n"
    "    --content          the built-in content key (bundle scripts, tables, levels)\n"
    "    --save             the built-in save-file key\n"
    "    --key-text TEXT    the bytes of TEXT (16, 24 or 32 of them), as a script's level key\n"
    "    --key-hex HEX      32, 48 or 64 hex digits\n"
    "    --key-file FILE    the raw bytes of FILE (16, 24 or 32 of them)\n"
    "  INPUT or OUTPUT may be - for standard input or output.\n"
    "  OUTPUT is written through OUTPUT.tmp and a rename, so a failure leaves it as it was.\n";

// Carries a message for the user from any depth up to main(), which prints it and returns 1.
struct Failure
{
    std::string message;
};

bool readAll(std::istream& in, std::vector<unsigned char>& data)
{
    // Stream buffer iterators copy the raw bytes; formatted reading would skip whitespace.
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::vector<unsigned char> readInput(const std::string& path)
{
    std::vector<unsigned char> data;
    if (path == "-") {
        if (!readAll(std::cin, data))
            throw Failure{"cannot read standard input"};
        return data;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || !readAll(in, data))
        throw Failure{"cannot read " + path};
    return data;
}

// Puts the data in a temporary file beside the target, then renames it, so the old file stays
// until the new one is complete.
void writeOutput(const std::string& path, const std::vector<unsigned char>& data)
{
    if (path == "-") {
        std::cout.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        std::cout.flush();
        if (!std::cout)
            throw Failure{"cannot write standard output"};
        return;
    }
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        out.close();
        // One check covers opening, writing and closing, since a failure in any of them leaves the
        // stream in a failed state.
        if (!out) {
            std::remove(tmp.c_str());
            throw Failure{"cannot write " + tmp};
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw Failure{"cannot rename " + tmp + " to " + path};
    }
}

// Checks only the digits and their even count; whether the key has a usable length is left to the
// AES constructor in run().
std::vector<unsigned char> hexKey(std::string text)
{
    // Lower-case digits are accepted by raising them first, as the check below knows capitals
    // only. The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text.size() % 2 != 0 || text.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        throw Failure{"--key-hex needs an even number of hex digits"};
    std::string bytes = util::Base16::decode(text);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

int run(int argc, char** argv)
{
    // Help is recognised only as the first argument. Asking for it returns 0; giving no arguments
    // prints the same text but returns 2.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::cout << USAGE;
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    if (command != "encrypt" && command != "decrypt")
        throw Failure{"unknown command " + command + " (expected encrypt or decrypt)"};

    // The default when no key option is given; it does not count in keyOptions.
    std::vector<unsigned char> key = util::CipherKeys::contentKey();
    std::vector<std::string> files;
    int keyOptions = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not see it again. The
        // value is taken whatever it looks like: "--key-text --save" uses "--save" as the text.
        auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc)
                throw Failure{std::string(option) + " needs a value"};
            return argv[++i];
        };
        if (arg == "--content") {
            key = util::CipherKeys::contentKey();
            ++keyOptions;
        } else if (arg == "--save") {
            key = util::CipherKeys::saveKey();
            ++keyOptions;
        } else if (arg == "--key-text") {
            std::string text = value("--key-text");
            key.assign(text.begin(), text.end());
            ++keyOptions;
        } else if (arg == "--key-hex") {
            key = hexKey(value("--key-hex"));
            ++keyOptions;
        } else if (arg == "--key-file") {
            // Goes through readInput(), so "-" takes the key from standard input. The bytes are
            // used as they are, including a final newline.
            key = readInput(value("--key-file"));
            ++keyOptions;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            throw Failure{"unknown option " + arg};
        } else {
            files.push_back(arg);
        }
    }
    // Counts options, not different keys, so even "--content" given twice is refused.
    if (keyOptions > 1)
        throw Failure{"give at most one key option"};
    if (files.size() != 2)
        throw Failure{"expected INPUT and OUTPUT\n" + std::string(USAGE)};

    // Built before the input is read, so a bad key stops the run early.
    util::AES aes(key); // throws on a bad key length; the message names only the length
    const std::vector<unsigned char> in = readInput(files[0]);
    std::vector<unsigned char> out;
    if (command == "encrypt") {
        aes.encrypt(in, out);
    } else if (!aes.decrypt(in, out)) {
        throw Failure{"cannot decipher " + files[0] + " (not enciphered, or another key)"};
    }
    // Reached only once the whole result is in memory, so a failed decipher leaves OUTPUT
    // untouched, and INPUT and OUTPUT may be the same file.
    writeOutput(files[1], out);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        std::cerr << "tumble-cipher: " << f.message << "\n";
    } catch (const lang::Exception& e) {
        std::cerr << "tumble-cipher: " << e.what() << "\n";
    }
    return 1;
}
