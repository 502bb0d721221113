// URI parsing, normalising, resolving and relativising: the input is split at its
// first newline into a base and a reference.

#include "FuzzSupport.h"

#include "io/URI.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const io::URI base(text.substr(0, cut));
    const io::URI reference(cut == std::string::npos ? std::string() : text.substr(cut + 1));
    if (base.toString() != text.substr(0, cut))
        __builtin_trap();
    base.pathComponents();
    base.normalize();
    const io::URI resolved = base.resolve(reference);
    resolved.normalize().pathComponents();
    base.relativize(reference);
    base.relativize(resolved);
    return 0;
}
