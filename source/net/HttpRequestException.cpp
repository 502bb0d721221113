/*
 * Anchors the exception's virtual table through its one out-of-line virtual member.
 */
#include "net/HttpRequestException.h"

namespace net
{

HttpRequestException::~HttpRequestException() {}

} // namespace net
