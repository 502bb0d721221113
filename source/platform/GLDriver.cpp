/*
 * Finds loaded OpenGL drivers by file name and, in address-sanitizer builds, pins them: reopening
 * with RTLD_NOLOAD loads nothing new, and RTLD_NODELETE keeps the library mapped after its last
 * dlclose.
 */
#include "platform/GLDriver.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBLE_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TUMBLE_LEAK_CHECKED 1
#endif

namespace platform
{

namespace
{

// The files of the loaded drivers.
std::vector<std::string> loadedDrivers()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const size_t length = std::strlen(info->dlpi_name);
            // The suffix has 7 characters; shorter names, such as the main program's empty one,
            // must fail here before the subtraction points ahead of the string.
            if (length > 7 && std::strcmp(info->dlpi_name + length - 7, "_dri.so") == 0)
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            // Zero goes on to the next object; any other value would end the walk.
            return 0;
        },
        &drivers);
    return drivers;
}

} // namespace

void GLDriver::keepLoaded()
{
    if (!keepsLoaded())
        return;
    // Outside the iteration, which holds the loader's lock.
    for (const std::string& driver : loadedDrivers())
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool GLDriver::keepsLoaded()
{
#ifdef TUMBLE_LEAK_CHECKED
    return true;
#else
    return false;
#endif
}

// Walks the loaded objects afresh on each call, in every build.
bool GLDriver::isLoaded() { return !loadedDrivers().empty(); }

} // namespace platform
