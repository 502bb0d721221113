/*
 * Binds SafeFileOutputStream to the application-data root; the writing itself is left to that base
 * class.
 */
#include "io/AppDataOutputStream.h"
#include "io/detail.h"

namespace io
{

AppDataOutputStream::AppDataOutputStream(const std::string& name, Folders folders, const LockWait& wait)
    : SafeFileOutputStream(detail::appdataPath(), name, folders, wait)
{
}

std::string AppDataOutputStream::path() { return detail::appdataPath(); }

} // namespace io
