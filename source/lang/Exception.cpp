#include "lang/Exception.h"

namespace lang
{

Exception::~Exception() {}

} // namespace lang
