#include "img/ImageReader.h"

#include "io/IOException.h"
#include "lang/Format.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

namespace img
{

namespace
{

// What the libpng hooks leave behind for the reader. Plain data: the hooks may be
// left by a jump.
struct PngReadState
{
    io::InputStream* stream;
    // An exception the stream threw, passed on once libpng is left.
    std::exception_ptr* streamError;
    char message[200];
};

// libpng expects the error hook not to return; it jumps back to the reader's set-up
// point instead (a hook that returned would make libpng abort the process).
void errorhandler(png_structp png, png_const_charp message)
{
    PngReadState* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    if (state) {
        std::strncpy(state->message, message ? message : "", sizeof state->message - 1);
        state->message[sizeof state->message - 1] = 0;
    }
    png_longjmp(png, 1);
}

void warninghandler(png_structp, png_const_charp) {}

// Short reads are errors: libpng must never decode bytes that were not read.
void readfunc(png_structp png, png_bytep data, png_size_t length)
{
    PngReadState* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    bool complete = true;
    try {
        while (length > 0 && complete) {
            const int count = int(std::min<png_size_t>(length, INT_MAX));
            complete = state->stream->read(data, count) == count;
            data += count;
            length -= png_size_t(count);
        }
    } catch (...) {
        *state->streamError = std::current_exception();
        complete = false;
    }
    // Raised only once the handler above is left: the jump skips no C++ frame state.
    if (!complete)
        png_error(png, "unexpected end of file");
}

// The image as libpng will deliver it, and the palette and transparency it carries.
struct PngInfo
{
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    size_t rowBytes;
    int paletteCount;
    unsigned char palette[256][3];
    int alphaCount;
    unsigned char alpha[256];
};

// Runs libpng up to the decoded image's description. Like every function here that
// sets the jump point, it holds plain data only.
bool readInfo(png_structp png, png_infop info, PngInfo* out, png_uint_32 maxDimension)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, maxDimension, maxDimension);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (bitDepth < 8)
        png_set_expand(png);
    else if (bitDepth == 16)
        png_set_scale_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    png_get_IHDR(png, info, &out->width, &out->height, &out->bitDepth, &out->colorType, nullptr, nullptr,
        nullptr);
    out->rowBytes = png_get_rowbytes(png, info);

    out->paletteCount = 0;
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (out->colorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &paletteCount) && palette) {
        out->paletteCount = std::min(std::max(paletteCount, 0), 256);
        for (int i = 0; i < out->paletteCount; ++i) {
            out->palette[i][0] = palette[i].red;
            out->palette[i][1] = palette[i].green;
            out->palette[i][2] = palette[i].blue;
        }
    }

    // A colour key of a grey or RGB image is ignored; only a palette gets alpha.
    out->alphaCount = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS) && out->bitDepth <= 8) {
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
        if (alpha) {
            out->alphaCount = std::min(std::max(alphaCount, 0), 256);
            std::memcpy(out->alpha, alpha, size_t(out->alphaCount));
        }
    }
    return true;
}

bool readImage(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

// Releases both libpng structures on every way out of the reader.
struct PngReadGuard
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadGuard()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

} // namespace

void ImageReader::readHeader_png()
{
    const std::string name = streamName();

    unsigned char signature[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    m_stream->read(signature, sizeof signature);
    if (png_sig_cmp(signature, 0, sizeof signature) != 0)
        throw io::IOException(lang::Format("png_check_sig failed while loading \"{0}\". File is not png?", name));

    std::exception_ptr streamError;
    PngReadState state;
    state.stream = m_stream.get();
    state.streamError = &streamError;
    state.message[0] = 0;

    PngReadGuard guard;
    guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, errorhandler, warninghandler);
    if (!guard.png)
        throw io::IOException(lang::Format("png_create_read_struct failed while loading \"{0}\"", name));
    guard.info = png_create_info_struct(guard.png);
    if (!guard.info)
        throw io::IOException(lang::Format("png_create_info_struct failed while loading \"{0}\"", name));
    png_set_read_fn(guard.png, &state, readfunc);
    png_set_error_fn(guard.png, &state, errorhandler, warninghandler);

    auto failed = [&]() {
        if (streamError)
            std::rethrow_exception(streamError);
        return io::IOException(lang::Format("PNG {0} reading failed ({1})", name, state.message));
    };

    PngInfo info;
    if (!readInfo(guard.png, guard.info, &info, png_uint_32(MAX_DIMENSION)))
        throw failed();
    checkImageSize(info.width, info.height);
    if (info.bitDepth != 8)
        throw io::IOException(lang::Format("PNG {0} reading failed ({1})", name, "unsupported bit depth"));

    switch (info.colorType) {
    case PNG_COLOR_TYPE_GRAY:
        m_pixelFormat = gr::SurfaceFormat::L8;
        break;
    case PNG_COLOR_TYPE_RGB:
        m_pixelFormat = gr::SurfaceFormat::B8G8R8;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        m_pixelFormat = gr::SurfaceFormat::P8;
        m_paletteFormat = gr::SurfaceFormat::A8R8G8B8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        m_pixelFormat = gr::SurfaceFormat::A8L8;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        m_pixelFormat = gr::SurfaceFormat::A8B8G8R8;
        break;
    default:
        throw io::IOException(lang::Format("PNG {0} reading failed ({1})", name, "unsupported colour type"));
    }

    if (info.colorType == PNG_COLOR_TYPE_PALETTE) {
        // Entries beyond the PLTE chunk stay opaque white.
        std::memset(m_palette, 0xFF, sizeof m_palette);
        for (int i = 0; i < info.paletteCount; ++i) {
            m_palette[i * 4 + 0] = info.palette[i][2];
            m_palette[i * 4 + 1] = info.palette[i][1];
            m_palette[i * 4 + 2] = info.palette[i][0];
        }
        for (int i = 0; i < info.alphaCount; ++i)
            m_palette[i * 4 + 3] = info.alpha[i];
    }

    m_width = int(info.width);
    m_height = int(info.height);
    m_bitsPerPixel = m_pixelFormat.bitsPerPixel();
    m_pitch = int(m_pixelFormat.getMemoryUsage(m_width, 1));
    m_mipLevelCount = 1;
    m_surfaceCount = 1;
    // libpng writes rowBytes into each row: it must be the row the surface holds.
    if (info.rowBytes != size_t(m_pitch))
        throw io::IOException(lang::Format("PNG {0} reading failed ({1})", name, "unexpected row size"));

    m_surfaceList.resize(1);
    Surface& surface = m_surfaceList[0];
    // libpng writes every row; a failed read throws the surface away.
    surface.bytes.resize(size_t(m_pitch) * size_t(m_height));
    surface.width = m_width;
    surface.height = m_height;

    std::vector<png_bytep> rows(static_cast<size_t>(m_height));
    for (int y = 0; y < m_height; ++y)
        rows[size_t(y)] = surface.bytes.data() + size_t(y) * size_t(m_pitch);
    if (!readImage(guard.png, rows.data())) {
        m_surfaceList.clear();
        throw failed();
    }
}

} // namespace img
