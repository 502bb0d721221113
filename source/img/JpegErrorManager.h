#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace img
{

// libjpeg's standard error manager with its error exit turned into a jump back to
// `jump`, so that a libjpeg failure never ends the process, and its messages silenced.
// The function that calls libjpeg sets `jump` with setjmp; it must hold no object with a
// destructor across the libjpeg calls, and neither may the hooks libjpeg calls back.
struct JpegErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // The message of the failure that jumped.
    char message[JMSG_LENGTH_MAX];
};

// Fills manager in and returns the error manager to hand to libjpeg.
jpeg_error_mgr* setupJpegErrorManager(JpegErrorManager& manager);

} // namespace img
