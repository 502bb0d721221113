/*
 * Holds the exception's out-of-line destructor; the members release themselves.
 */
#include "io/FolderBusyException.h"

namespace io
{

FolderBusyException::~FolderBusyException() {}

} // namespace io
