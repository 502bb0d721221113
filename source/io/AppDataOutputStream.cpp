#include "io/AppDataOutputStream.h"
#include "io/detail.h"

namespace io
{

AppDataOutputStream::AppDataOutputStream(const std::string& name, Folders folders)
    : SafeFileOutputStream(detail::appdataPath(), name, folders)
{
}

std::string AppDataOutputStream::path() { return detail::appdataPath(); }

} // namespace io
