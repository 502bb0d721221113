#include "io/IOException.h"

namespace io
{

IOException::~IOException() {}

} // namespace io
