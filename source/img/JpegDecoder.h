#pragma once

#include "io/InputStream.h"

#include <memory>

namespace img
{

// A libjpeg decompressor pulling its input from a stream in blocks of 4096 bytes.
// Input that ends early is given an end-of-image marker: a file that lacks only that
// marker reads whole, while data that ends inside a scan, or before every component
// had one, fails. Every failure (libjpeg's, the stream's, or that one) releases the
// decompressor and throws lang::Exception with libjpeg's message; the decompressor is
// released exactly once, by the failure, by finish() or by the destructor.
class JpegDecoder
{
public:
    // Reads nothing yet; stream must outlive the decoder.
    explicit JpegDecoder(io::InputStream& stream);
    ~JpegDecoder();

    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Reads the header; imageWidth() and imageHeight() then give the stored size.
    void readHeader();
    // Starts decompressing; outputWidth(), outputHeight() and components() then
    // describe the rows that readRow delivers.
    void start();
    // Decodes the next row of outputWidth() x components() bytes into row.
    void readRow(unsigned char* row);
    // Finishes the image and releases the decompressor.
    void finish();
    // Releases the decompressor if it is still alive.
    void release();

    bool alive() const;
    int imageWidth() const;
    int imageHeight() const;
    int outputWidth() const;
    int outputHeight() const;
    int components() const;

private:
    struct State;
    std::unique_ptr<State> m_state;

    [[noreturn]] void fail();
};

} // namespace img
