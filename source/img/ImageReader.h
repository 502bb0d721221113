#pragma once

#include "gr/SurfaceFormat.h"
#include "io/FileFormat.h"
#include "io/InputStream.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <memory>
#include <utility>
#include <vector>

namespace img
{

class JpegDecoder;

// Decodes one BMP, TGA, JPEG, PNG or PVR file into one or more surfaces (a whole
// image, or one mip level of one cube face) and delivers each in the pixel format the
// caller asks for.
//
// The constructor reads the header; PNG and PVR are decoded whole at once, BMP, TGA
// and JPEG are decoded row by row while the surface is delivered. Image files are
// untrusted: a truncated, corrupt or hostile file throws io::IOException naming the
// stream (an unsupported PVR pixel format throws lang::Exception). Images above
// MAX_DIMENSION pixels on a side or MAX_PIXELS in all are refused before anything
// sized by them is allocated, here or by a caller that sizes its buffer from
// surfaceWidth() and surfaceHeight().
class ImageReader : public lang::Object
{
public:
    static const int MAX_DIMENSION = 65535;
    static const int MAX_PIXELS = 1 << 26;

    // One decoded surface of a PNG or PVR file: its pixels in format(), rows packed back
    // to back (block-compressed data as stored).
    // Leaves new elements uninitialised: the decoders write every byte they
    // are given, so zeroing them first would be wasted.
    template <class T> struct UninitialisedAllocator : std::allocator<T>
    {
        template <class U> struct rebind
        {
            using other = UninitialisedAllocator<U>;
        };
        UninitialisedAllocator() = default;
        template <class U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
        template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <class U, class... A> void construct(U* p, A&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
        }
    };

    struct Surface
    {
        std::vector<unsigned char, UninitialisedAllocator<unsigned char>> bytes;
        int width = 0;
        int height = 0;
    };

    // Keeps the stream and reads the header of format (BMP, TGA, JPG, PNG or PVR);
    // any other format throws "Unsupported image file format while reading {0}".
    ImageReader(lang::Ptr<io::InputStream> stream, io::FileFormat format);
    ~ImageReader() override;

    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    // Writes the next surface into dst, rows dstPitch bytes apart, converted to
    // dstFormat (dstPalette and dstPaletteFormat describe a palette destination).
    // BMP, TGA and JPEG always deliver surfaceWidth() x surfaceHeight() pixels; PNG
    // and PVR deliver dstWidth x dstHeight pixels, cut to the surface's size. A
    // block-compressed PVR surface bound for its own format is copied whole, as stored.
    // Asking for a surface past the last throws io::IOException.
    void readSurface(void* dst, int dstPitch, int dstWidth, int dstHeight, gr::SurfaceFormat dstFormat,
        const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);

    int surfaces() const { return m_surfaceCount; }
    int surfaceIndex() const { return m_currentSurface; }
    bool cubeMap() const { return m_isCubeMap; }
    int mipLevels() const { return m_mipLevelCount; }
    gr::SurfaceFormat format() const { return m_pixelFormat; }
    // 256 entries of 4 bytes in paletteFormat(): the file's palette, a grey ramp for an
    // 8-bit TGA without a colour map, else zeros.
    const void* paletteData() const { return m_palette; }
    gr::SurfaceFormat paletteFormat() const { return m_paletteFormat; }
    int surfaceWidth() const { return m_width; }
    int surfaceHeight() const { return m_height; }

    // One read of count bytes; any other result throws "Failed to read {0} bytes from {1}".
    static void readFully(lang::Ptr<io::InputStream> stream, void* buffer, int count);
    // Reads count entries of bytesPerEntry bytes (1 to 4, else io::IOException), blue,
    // green, red and alpha or reserved, into 4-byte X8B8G8R8 entries (bytes red, green,
    // blue, that fourth byte; missing bytes are 0).
    static void readColorMap(lang::Ptr<io::InputStream> stream, int bytesPerEntry, int count,
        unsigned char* palette);
    static unsigned getUInt16LE(const void* buffer, int offset);
    static unsigned getUInt32LE(const void* buffer, int offset);

private:
    lang::Ptr<io::InputStream> m_stream;
    int m_width;
    int m_height;
    int m_bitsPerPixel;
    int m_pitch;
    int m_mipLevelCount;
    int m_surfaceCount;
    int m_currentSurface;
    unsigned char m_palette[256 * 4];
    gr::SurfaceFormat m_pixelFormat;
    gr::SurfaceFormat m_paletteFormat;
    io::FileFormat m_fileFormat;
    bool m_bottomUp;
    bool m_runLength;
    bool m_isCubeMap;
    std::unique_ptr<JpegDecoder> m_decoder;
    std::vector<Surface> m_surfaceList;
    std::vector<unsigned char> m_scanlineBuffer;

    void readHeader_bmp();
    void readHeader_tga();
    void readHeader_jpg();
    void readHeader_png();
    void readHeader_pvr();
    void readHeader_pvr3();
    void readHeader_pvrLegacy(unsigned headerLength);

    void readScanlines(void* dst, int dstPitch, gr::SurfaceFormat dstFormat, const void* dstPalette,
        gr::SurfaceFormat dstPaletteFormat);
    void readScanline_tgaRLE();
    void readScanline_jpg();
    void readSurface_jpg(void* dst, int dstPitch, gr::SurfaceFormat dstFormat, const void* dstPalette,
        gr::SurfaceFormat dstPaletteFormat);
    void readSurfaceFromSurfaceBuffer(void* dst, int dstPitch, int dstWidth, int dstHeight,
        gr::SurfaceFormat dstFormat, const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);
    void finish_jpg();

    // Refuses a size beyond MAX_DIMENSION or MAX_PIXELS (and a negative one).
    void checkImageSize(long long width, long long height) const;
    // Skips count bytes; fewer (the end of the data) throws "Failed to read".
    void skipFully(long long count);
    std::string streamName() const;
};

} // namespace img
