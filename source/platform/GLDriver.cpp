#include "platform/GLDriver.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBLE_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TUMBLE_LEAK_CHECKED 1
#endif

#ifdef TUMBLE_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace platform
{

void GLDriver::keepLoaded()
{
#ifdef TUMBLE_LEAK_CHECKED
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const size_t length = std::strlen(info->dlpi_name);
            if (length > 7 && std::strcmp(info->dlpi_name + length - 7, "_dri.so") == 0)
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    // Outside the iteration, which holds the loader's lock.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

} // namespace platform
