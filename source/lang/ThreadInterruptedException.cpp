/*
 * Gives the exception's virtual destructor its single out-of-line definition.
 */
#include "lang/ThreadInterruptedException.h"

namespace lang
{

ThreadInterruptedException::~ThreadInterruptedException() {}

} // namespace lang
