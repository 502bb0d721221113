/*
 * Reads a JPEG through a JpegDecoder that the reader keeps from the header until its one surface
 * is done. The header step starts the decoder, the rows are then pulled one by one, and finishing
 * releases it. Failures raised as lang::Exception drop the decoder and leave as an IOException, so
 * a missing decoder means that nothing more can be read.
 */
#include "img/ImageReader.h"

#include "img/JpegDecoder.h"
#include "io/IOException.h"
#include "lang/Format.h"

namespace img
{

void ImageReader::readHeader_jpg()
{
    try {
        m_decoder.reset(new JpegDecoder(*m_stream));
        m_decoder->readHeader();
        // Checked before start(), so a refused size never begins decoding.
        checkImageSize(m_decoder->imageWidth(), m_decoder->imageHeight());
        m_decoder->start();

        m_width = m_decoder->outputWidth();
        m_height = m_decoder->outputHeight();
        m_bitsPerPixel = 8 * m_decoder->components();
        // Rows are packed without padding: 100 pixels of 3 components take 300 bytes.
        m_pitch = m_decoder->outputWidth() * m_decoder->components();
        m_surfaceCount = 1;
        m_bottomUp = false;
        m_pixelFormat = gr::SurfaceFormat::B8G8R8;
        m_paletteFormat = gr::SurfaceFormat::UNKNOWN;

        if (m_decoder->components() != 3)
            throw io::IOException(lang::Format("Grayscale JPG ({0}) is not supported", streamName()));
    } catch (const lang::Exception&) {
        m_decoder.reset();
        throw io::IOException(lang::Format("JPEG {0} reading failed", streamName()));
    }
}

void ImageReader::readScanline_jpg()
{
    m_decoder->readRow(m_scanlineBuffer.data());
}

void ImageReader::finish_jpg()
{
    m_decoder->finish();
}

void ImageReader::readSurface_jpg(void* dst, int dstPitch, gr::SurfaceFormat dstFormat, const void* dstPalette,
    gr::SurfaceFormat dstPaletteFormat)
{
    // The one surface has been read already, or its decoding failed.
    if (!m_decoder || !m_decoder->alive())
        throw io::IOException(lang::Format("JPEG {0} reading failed", streamName()));
    try {
        readScanlines(dst, dstPitch, dstFormat, dstPalette, dstPaletteFormat);
        finish_jpg();
    } catch (const lang::Exception&) {
        m_decoder.reset();
        throw io::IOException(lang::Format("JPEG {0} reading failed", streamName()));
    }
    // A second call finds no decoder and is refused at the top.
    m_decoder.reset();
}

} // namespace img
