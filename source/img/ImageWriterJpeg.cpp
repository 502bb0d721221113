/*
 * Compresses an image to JPEG with libjpeg and hands the result to an io::OutputStream in blocks
 * of up to 16384 bytes. writeJPG converts the pixels to three bytes each, then encodeJPG feeds
 * them to libjpeg row by row, and libjpeg calls the destination hooks when it starts, fills or
 * ends its output. A stream's exception must not unwind through libjpeg's C frames, so it is
 * parked in streamError, the hook leaves by ERREXIT, and writeJPG rethrows it once the compressor
 * is destroyed.
 */
#include "img/ImageWriter.h"

#include "img/JpegErrorManager.h"
#include "io/IOException.h"
#include "lang/Format.h"

#include <cstring>
#include <exception>
#include <vector>

namespace img
{

namespace
{

const int OUTPUT_BUFFER_SIZE = 16384;

// The destination manager over the stream; pub comes first so that libjpeg's pointer to
// it is a pointer to the whole.
struct StreamDestination
{
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    io::OutputStream* stream;
    std::exception_ptr* streamError;
};

// Returns false instead of raising the libjpeg error here: a longjmp out of the catch block would
// skip the end of the exception handling.
bool writeOut(StreamDestination* dest, size_t count)
{
    try {
        dest->stream->write(dest->buffer, int(count));
        return true;
    } catch (...) {
        *dest->streamError = std::current_exception();
        return false;
    }
}

void init_destination(j_compress_ptr cinfo)
{
    StreamDestination* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
    // Memory from the image pool belongs to libjpeg and goes with the image or the compressor, so
    // buffer is never freed by hand.
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, OUTPUT_BUFFER_SIZE));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = OUTPUT_BUFFER_SIZE;
}

boolean empty_output_buffer(j_compress_ptr cinfo)
{
    StreamDestination* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
    // libjpeg calls this when the buffer is full and expects all of it to be written, so
    // free_in_buffer is not consulted.
    if (!writeOut(dest, OUTPUT_BUFFER_SIZE))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = OUTPUT_BUFFER_SIZE;
    return TRUE;
}

void term_destination(j_compress_ptr cinfo)
{
    StreamDestination* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
    // With 16000 bytes still free, the last 384 are written; an untouched buffer causes no write.
    const size_t count = OUTPUT_BUFFER_SIZE - dest->pub.free_in_buffer;
    if (count > 0 && !writeOut(dest, count))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Sets the jump point: plain data only in this frame (see JpegErrorManager).
bool encodeJPG(jpeg_compress_struct* cinfo, JpegErrorManager* error, StreamDestination* dest, bool* created,
    unsigned char* rgb, int width, int height, int quality)
{
    // setjmp gives 0 at first; an error in a later libjpeg call lands here again with 1.
    if (setjmp(error->jump))
        return false;
    jpeg_create_compress(cinfo);
    *created = true;
    // The creation call clears the structure except for its error manager, so the destination can
    // only be attached after it.
    dest->pub.init_destination = init_destination;
    dest->pub.empty_output_buffer = empty_output_buffer;
    dest->pub.term_destination = term_destination;
    cinfo->dest = &dest->pub;

    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, which must be set before this call, and the quality
    // replaces the default tables, so it comes after.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // jpeg_write_scanlines advances next_scanline; at width 100, row 2 starts at byte 600.
        JSAMPROW row = rgb + size_t(cinfo->next_scanline) * size_t(width) * 3;
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    // Calls term_destination, so a stream failure can still surface here.
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

void ImageWriter::writeJPG(io::OutputStream& out, const void* pixels, int width, int height, gr::SurfaceFormat format,
    int quality)
{
    const std::string name = out.toString();
    // libjpeg refuses an empty image itself; checked first so that nothing is sized by it.
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        throw io::IOException(lang::Format("JPEG {0} writing failed", name));

    const gr::SurfaceFormat rgbFormat(gr::SurfaceFormat::B8G8R8);
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3, 0);
    const gr::SurfaceFormat none;
    rgbFormat.copyPixels(rgb.data(), rgbFormat.getMemoryUsage(width, 1), none, nullptr, format, pixels,
        format.getMemoryUsage(width, 1), none, nullptr, width, height);

    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager error;
    cinfo.err = setupJpegErrorManager(error);
    // Lives in this frame because it has a destructor, which encodeJPG's frame must not hold
    // across a jump.
    std::exception_ptr streamError;
    StreamDestination dest;
    std::memset(&dest, 0, sizeof dest);
    dest.stream = &out;
    dest.streamError = &streamError;

    bool created = false;
    const bool encoded = encodeJPG(&cinfo, &error, &dest, &created, rgb.data(), width, height, quality);
    if (created)
        jpeg_destroy_compress(&cinfo);
    if (!encoded) {
        if (streamError)
            std::rethrow_exception(streamError);
        throw io::IOException(lang::Format("JPEG {0} writing failed", name));
    }
}

} // namespace img
