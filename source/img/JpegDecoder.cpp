#include "img/JpegDecoder.h"

#include "img/JpegErrorManager.h"
#include "lang/Exception.h"
#include "lang/Format.h"

namespace img
{

namespace
{

const int INPUT_BUFFER_SIZE = 4096;

// The source manager over the stream; pub comes first so that libjpeg's pointer to it
// is a pointer to the whole.
struct StreamSource
{
    jpeg_source_mgr pub;
    io::InputStream* stream;
    JOCTET buffer[INPUT_BUFFER_SIZE];
    bool startOfFile;
    // The stream has ended and an end-of-image marker stood in for the rest.
    bool endSupplied;
};

const JOCTET END_OF_IMAGE[] = {0xFF, JPEG_EOI};

void init_source(j_decompress_ptr cinfo)
{
    reinterpret_cast<StreamSource*>(cinfo->src)->startOfFile = true;
}

// At the end of the stream libjpeg is warned and given an end-of-image marker, so a
// file that lacks only that marker reads whole; whether the data ended inside the
// picture is judged by the warnings that follow and by JpegDecoder::finish.
boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    StreamSource* src = reinterpret_cast<StreamSource*>(cinfo->src);
    int count = 0;
    bool failed = false;
    try {
        count = src->stream->read(src->buffer, INPUT_BUFFER_SIZE);
    } catch (...) {
        failed = true;
    }
    // Jump only once the handler above is left: no C++ frame state is skipped.
    if (failed)
        ERREXIT(cinfo, JERR_FILE_READ);
    if (count <= 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        src->endSupplied = true;
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = END_OF_IMAGE[0];
        src->buffer[1] = END_OF_IMAGE[1];
        count = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(count);
    src->startOfFile = false;
    return TRUE;
}

// Warnings are silent, but one raised after the stream has ended means the supplied
// end marker cut into the data (a scan short of its bits, a restart marker missing):
// the rest of the picture would be made up, so it fails like an error.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    cinfo->err->num_warnings++;
    const StreamSource* src = reinterpret_cast<const StreamSource*>(reinterpret_cast<j_decompress_ptr>(cinfo)->src);
    if (src && src->endSupplied && cinfo->err->msg_code != JWRN_JPEG_EOF)
        (*cinfo->err->error_exit)(cinfo);
}

void skip_input_data(j_decompress_ptr cinfo, long count)
{
    StreamSource* src = reinterpret_cast<StreamSource*>(cinfo->src);
    if (count <= 0)
        return;
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        fill_input_buffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void term_source(j_decompress_ptr) {}

} // namespace

struct JpegDecoder::State
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    StreamSource source;
    bool alive;
};

namespace
{

// The functions that set the jump point hold plain data only (see JpegErrorManager).
bool createAndReadHeader(jpeg_decompress_struct* cinfo, JpegErrorManager* error, StreamSource* source, bool* alive)
{
    if (setjmp(error->jump))
        return false;
    jpeg_create_decompress(cinfo);
    *alive = true;
    source->pub.init_source = init_source;
    source->pub.fill_input_buffer = fill_input_buffer;
    source->pub.skip_input_data = skip_input_data;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = term_source;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    cinfo->src = &source->pub;
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool startDecompress(jpeg_decompress_struct* cinfo, JpegErrorManager* error)
{
    if (setjmp(error->jump))
        return false;
    return jpeg_start_decompress(cinfo) == TRUE;
}

bool readScanline(jpeg_decompress_struct* cinfo, JpegErrorManager* error, JSAMPROW row)
{
    if (setjmp(error->jump))
        return false;
    return jpeg_read_scanlines(cinfo, &row, 1) == 1;
}

bool finishDecompress(jpeg_decompress_struct* cinfo, JpegErrorManager* error)
{
    if (setjmp(error->jump))
        return false;
    return jpeg_finish_decompress(cinfo) == TRUE;
}

// Whether input that ended without its end marker still held the whole picture: every
// component had a scan (its DC values, when progressive). The entropy decoder's warnings
// catch a scan cut short; arithmetic-coded data runs out without one, so it must be whole.
bool wholePicture(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.arith_code)
        return false;
    for (int c = 0; c < cinfo.num_components; ++c) {
        // A component's quantisation table is saved when its first scan starts.
        if (!cinfo.comp_info[c].quant_table)
            return false;
        if (cinfo.progressive_mode && (!cinfo.coef_bits || cinfo.coef_bits[c][0] < 0))
            return false;
    }
    return true;
}

} // namespace

JpegDecoder::JpegDecoder(io::InputStream& stream) : m_state(new State())
{
    m_state->cinfo.err = setupJpegErrorManager(m_state->error);
    m_state->error.pub.emit_message = emitMessage;
    m_state->source.stream = &stream;
    m_state->source.endSupplied = false;
    m_state->cinfo.src = nullptr;
    m_state->alive = false;
}

JpegDecoder::~JpegDecoder()
{
    release();
}

void JpegDecoder::release()
{
    if (m_state->alive) {
        jpeg_destroy_decompress(&m_state->cinfo);
        m_state->alive = false;
    }
}

void JpegDecoder::fail()
{
    release();
    if (m_state->error.message[0])
        throw lang::Exception(lang::Format("libjpeg: {0}", m_state->error.message));
    throw lang::Exception();
}

void JpegDecoder::readHeader()
{
    if (m_state->alive)
        fail();
    if (!createAndReadHeader(&m_state->cinfo, &m_state->error, &m_state->source, &m_state->alive))
        fail();
}

void JpegDecoder::start()
{
    if (!m_state->alive || !startDecompress(&m_state->cinfo, &m_state->error))
        fail();
}

void JpegDecoder::readRow(unsigned char* row)
{
    if (!m_state->alive || !readScanline(&m_state->cinfo, &m_state->error, row))
        fail();
}

void JpegDecoder::finish()
{
    if (!m_state->alive)
        fail();
    // Judged before finishing, which frees the component records. Every scan has been
    // read by now: a file of several scans is read whole before its first row, and a
    // single scan holds every component.
    const bool whole = wholePicture(m_state->cinfo);
    if (!finishDecompress(&m_state->cinfo, &m_state->error))
        fail();
    if (m_state->source.endSupplied && !whole) {
        release();
        throw lang::Exception(lang::Format("JPEG data ends before the picture is complete"));
    }
    release();
}

bool JpegDecoder::alive() const
{
    return m_state->alive;
}

int JpegDecoder::imageWidth() const
{
    return int(m_state->cinfo.image_width);
}

int JpegDecoder::imageHeight() const
{
    return int(m_state->cinfo.image_height);
}

int JpegDecoder::outputWidth() const
{
    return int(m_state->cinfo.output_width);
}

int JpegDecoder::outputHeight() const
{
    return int(m_state->cinfo.output_height);
}

int JpegDecoder::components() const
{
    return m_state->cinfo.output_components;
}

} // namespace img
