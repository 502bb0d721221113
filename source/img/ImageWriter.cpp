/*
 * Writes raw pixels to an output stream in the file format asked for: RAW copies the bytes, PNG
 * goes through libpng, and JPG is passed on to writeJPG. For PNG, libpng calls back into the hooks
 * here, which hand its output to the stream. Errors inside libpng travel by a jump and C++
 * exceptions must not cross it, so a stream's exception is parked, the jump is taken, and writePNG
 * rethrows it. Objects with destructors such as the guard and the row buffer therefore live in
 * writePNG, outside the frame that is jumped into.
 */
#include "img/ImageWriter.h"

#include "io/IOException.h"
#include "lang/Format.h"

#include <png.h>

#include <climits>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace img
{

namespace
{

// Reached by writefunc through libpng's io pointer. It owns nothing: both targets belong to the
// caller and must outlive the encoding.
struct PngWriteState
{
    io::OutputStream* stream;
    std::exception_ptr* streamError;
};

// libpng expects the error hook not to return: it jumps back to the writer.
void errorhandler(png_structp png, png_const_charp)
{
    // Lands at the setjmp in encodePNG, which then returns false. The message is dropped, so the
    // caller reports a general failure.
    png_longjmp(png, 1);
}

void warninghandler(png_structp, png_const_charp) {}

// Hands libpng's output to the stream in pieces of at most INT_MAX bytes, because the length is a
// png_size_t but the count is passed as an int.
void writefunc(png_structp png, png_bytep data, png_size_t length)
{
    PngWriteState* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        while (length > 0) {
            const int count = int(length < png_size_t(INT_MAX) ? length : png_size_t(INT_MAX));
            state->stream->write(data, count);
            data += count;
            length -= png_size_t(count);
        }
    } catch (...) {
        *state->streamError = std::current_exception();
        failed = true;
    }
    // Raised only once the handler is left: the jump skips no C++ frame state.
    if (failed)
        png_error(png, "write failed");
}

// The stream is not flushed here. An empty hook is still needed, since libpng would replace a null
// one with its stdio default, which takes the io pointer for a FILE.
void flushfunc(png_structp) {}

// Sets the jump point: plain data only in this frame.
bool encodePNG(png_structp png, png_infop info, PngWriteState* state, const unsigned char* pixels, int width,
    int height, const gr::SurfaceFormat* format, const gr::SurfaceFormat* rowFormat, unsigned char* row)
{
    // Returns 0 when the jump point is set and nonzero when errorhandler jumps back, so any libpng
    // error below ends here.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, state, writefunc, flushfunc);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
        format->hasAlpha() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The converted rows hold blue first in memory, while PNG stores red first; libpng swaps them
    // while writing.
    png_set_bgr(png);
    png_write_info(png, info);
    // Source rows must be packed without padding: each starts exactly one row's memory usage after
    // the previous one.
    const size_t srcPitch = size_t(format->getMemoryUsage(width, 1));
    const gr::SurfaceFormat none;
    for (int y = 0; y < height; ++y) {
        rowFormat->copyPixels(row, none, nullptr, *format, pixels + size_t(y) * srcPitch, none, nullptr, width);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// Frees the libpng structures however writePNG is left, also when creating the info structure
// failed and only png is set.
struct PngWriteGuard
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteGuard()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

} // namespace

void ImageWriter::write(io::OutputStream& out, io::FileFormat fileFormat, const void* pixels, int width, int height,
    gr::SurfaceFormat format, gr::SurfaceFormat)
{
    switch (fileFormat) {
    case io::JPG:
        writeJPG(out, pixels, width, height, format, 100);
        break;
    case io::PNG:
        writePNG(out, pixels, width, height, format);
        break;
    case io::RAW: {
        const long long bytes = format.getMemoryUsage(width, height);
        // The size is worked out in 64 bits because the count passed to the stream is an int:
        // 32768x32768 pixels of 4 bytes are 4294967296 bytes, above INT_MAX, and are refused.
        if (width < 0 || height < 0 || bytes > INT_MAX)
            throw io::IOException(lang::Format("Invalid image size {1}x{2} while saving \"{0}\"", out.toString(),
                                               std::to_string(width), std::to_string(height)));
        out.write(pixels, int(bytes));
        break;
    }
    default:
        throw io::IOException(lang::Format("Unsupported ImageWriter file format {0}", io::toString(fileFormat)));
    }
}

void ImageWriter::writePNG(io::OutputStream& out, const void* pixels, int width, int height, gr::SurfaceFormat format)
{
    const std::string name = out.toString();
    PngWriteGuard guard;
    guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorhandler, warninghandler);
    if (!guard.png)
        throw io::IOException(
            lang::Format("png_create_write_struct failed while saving \"{0}\" ({1}x{2}, srcformat {3})", name,
                         std::to_string(width), std::to_string(height), format.toString()));
    guard.info = png_create_info_struct(guard.png);
    if (!guard.info)
        throw io::IOException(lang::Format("png_create_info_struct failed while saving \"{0}\" ({1}x{2}, format {3})",
                                           name, std::to_string(width), std::to_string(height), format.toString()));

    // libpng refuses these itself; checked first so that nothing is sized by them.
    if (width <= 0 || height <= 0)
        throw io::IOException(lang::Format("PNG {0} writing failed", name));

    // Must agree with the colour type chosen in encodePNG: libpng takes 4 bytes per pixel from the
    // row with alpha and 3 without.
    const gr::SurfaceFormat rowFormat = format.hasAlpha() ? gr::SurfaceFormat::A8R8G8B8 : gr::SurfaceFormat::R8G8B8;
    std::vector<unsigned char> row(size_t(rowFormat.getMemoryUsage(width, 1)), 0);

    std::exception_ptr streamError;
    PngWriteState state{&out, &streamError};
    if (!encodePNG(guard.png, guard.info, &state, static_cast<const unsigned char*>(pixels), width, height, &format,
            &rowFormat, row.data())) {
        // An exception from the stream goes first, so the caller sees the real cause; without one
        // the error came from libpng itself.
        if (streamError)
            std::rethrow_exception(streamError);
        throw io::IOException(lang::Format("PNG {0} writing failed", name));
    }
}

} // namespace img
