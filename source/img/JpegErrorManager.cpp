/*
 * Adapts libjpeg's standard error manager so that a fatal error leaves its text in the manager and
 * jumps to the caller's setjmp point.
 */
#include "img/JpegErrorManager.h"

namespace img
{

namespace
{

void errorExit(j_common_ptr cinfo)
{
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// libjpeg's warnings stay silent.
void outputMessage(j_common_ptr) {}

} // namespace

jpeg_error_mgr* setupJpegErrorManager(JpegErrorManager& manager)
{
    // Fills in every hook, so the replacements below must follow it.
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = errorExit;
    manager.pub.output_message = outputMessage;
    manager.message[0] = 0;
    return &manager.pub;
}

} // namespace img
