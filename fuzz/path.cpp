// Path names: parsing and folding one path, or a base and a relative path split at
// the first newline, then the parent and the file name. Paths over the capacity
// throw.

#include "FuzzSupport.h"

#include "io/PathName.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parts are zero-terminated strings: a zero byte ends the text.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    const size_t cut = text.find('\n');
    fuzz::expectThrowable([&] {
        const io::PathName path =
            cut == std::string::npos ? io::PathName(text) : io::PathName(text.substr(0, cut), text.substr(cut + 1));
        if (std::strlen(path.path) >= size_t(io::PathName::CAPACITY))
            __builtin_trap();
        const io::PathName copy(path);
        copy.filename();
        const io::PathName parent = copy.parent();
        io::PathName(parent, path).filename();
    });
    return 0;
}
