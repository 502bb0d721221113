#include "audio/AudioReader.h"

#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Mutex.h"
#include "lang/log.h"

#include <mpg123.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace audio
{

int AudioReader::sm_refCount = 0;

namespace
{

// Input is fed to the MP3 decoder in pieces of this size.
const int MP3_INPUT_BYTES = 2048;
// The "fmt " chunk body is read into a buffer of this size; longer bodies
// (extensible formats) are skipped past it.
const int FMT_BUFFER_BYTES = 128;
// The fields of a PCM format chunk.
const int FMT_MIN_BYTES = 16;

// Guards sm_refCount and the library's initialisation: readers are made on the
// game thread and may be destroyed on the mixing thread. Never destroyed, so
// readers released during static destruction still find it.
lang::Mutex& libraryMutex()
{
    static lang::Mutex* mutex = new lang::Mutex();
    return *mutex;
}

void releaseLibrary()
{
    libraryMutex().lock();
    if (--AudioReader::sm_refCount == 0)
        mpg123_exit();
    libraryMutex().unlock();
}

} // namespace

AudioReader::AudioReader() : m_format(io::UNKNOWN), m_decoder(nullptr), m_decoderPosition(0), m_decodedEnd(-1)
{
    clearFields();
}

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, io::FileFormat format)
    : m_format(io::UNKNOWN), m_decoder(nullptr), m_decoderPosition(0), m_decodedEnd(-1)
{
    clearFields();
    reset(stream, format, AudioConfiguration());
}

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, const AudioConfiguration& configuration)
    : m_format(io::UNKNOWN), m_decoder(nullptr), m_decoderPosition(0), m_decodedEnd(-1)
{
    clearFields();
    reset(stream, io::UNKNOWN, configuration);
}

AudioReader::~AudioReader()
{
    deinit_mp3();
}

void AudioReader::clearFields()
{
    m_audioFormat = 0;
    m_channels = 0;
    m_sampleRate = 0;
    m_byteRate = 0;
    m_blockAlign = 0;
    m_bitsPerSample = 0;
    m_dataSize = 0;
    m_dataOffset = 0;
}

void AudioReader::reset(lang::Ptr<io::InputStream> stream, io::FileFormat format,
                        const AudioConfiguration& configuration)
{
    // A decoder belongs to the old stream.
    deinit_mp3();
    m_stream = stream;
    m_format = format;
    clearFields();
    if (!m_stream)
        throw io::IOException(lang::Format("No stream to read audio from"));

    switch (format) {
    case io::MP3:
        init_mp3();
        try {
            readHeader_mp3();
        } catch (...) {
            deinit_mp3();
            throw;
        }
        break;
    case io::WAV:
        readHeader_wav();
        break;
    case io::UNKNOWN:
        readHeader_raw(configuration);
        break;
    default:
        throw io::IOException(lang::Format("Unsupported audio file format while reading {0}", streamName()));
    }
}

int AudioReader::readData(void* buffer, int position, int bytes)
{
    switch (m_format) {
    case io::MP3:
        return readData_mp3(buffer, position, bytes);
    case io::WAV:
        return readData_wav(buffer, position, bytes);
    default:
        throw io::IOException(lang::Format("Unsupported audio file format while reading {0}", streamName()));
    }
}

std::string AudioReader::streamName() const
{
    return m_stream ? m_stream->toString() : std::string();
}

void AudioReader::readFully(lang::Ptr<io::InputStream> stream, void* buffer, int n)
{
    const int got = stream ? stream->read(buffer, n) : 0;
    if (got != n)
        throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", std::to_string(n),
                                           stream ? stream->toString() : std::string()));
}

unsigned AudioReader::getUInt16LE(const void* data, int offset)
{
    const unsigned char* p = static_cast<const unsigned char*>(data) + offset;
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}

unsigned AudioReader::getUInt32LE(const void* data, int offset)
{
    const unsigned char* p = static_cast<const unsigned char*>(data) + offset;
    return unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24);
}

// Walks the chunks up to the first "data" chunk. Positions are counted from
// the bytes this walk consumed, so the stream must start at its first byte.
// RIFF pads an odd-sized chunk with one zero byte; writers that leave the pad
// out are read too, since a chunk id never starts with a zero byte.
void AudioReader::readHeader_wav()
{
    unsigned char riff[12];
    readFully(m_stream, riff, 12);
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw lang::Exception(lang::Format("Only RIFF/WAVE sounds are currently supported"));

    int64_t consumed = 12;
    bool haveFormat = false;
    int carried = -1; // first byte of the next chunk header, read while looking for a pad byte
    for (;;) {
        unsigned char header[8];
        int got = 0;
        if (carried >= 0) {
            header[0] = static_cast<unsigned char>(carried);
            got = 1;
            carried = -1;
        }
        const int n = m_stream->read(header + got, 8 - got);
        if (n > 0) {
            got += n;
            consumed += n;
        }
        if (got == 0)
            break; // the stream ended before a "data" chunk: a clip without sound
        if (got != 8)
            throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", 8, streamName()));

        const uint32_t size = getUInt32LE(header, 4);
        if (size >= 0x80000000u)
            throw io::IOException(lang::Format("Invalid chunk size {0} in wav file {1}", std::to_string(size),
                                               streamName()));
        const int chunkSize = static_cast<int>(size);

        if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat)
                throw lang::Exception(lang::Format("Missing fmt chunk before data chunk in wav file"));
            m_dataSize = chunkSize;
            m_dataOffset = static_cast<int>(consumed);
            return;
        }

        int bodyRead = 0;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (chunkSize < FMT_MIN_BYTES)
                throw io::IOException(lang::Format("Invalid fmt chunk size {0} in wav file {1}",
                                                   std::to_string(chunkSize), streamName()));
            unsigned char fmt[FMT_BUFFER_BYTES];
            const int inBuffer = chunkSize < FMT_BUFFER_BYTES ? chunkSize : FMT_BUFFER_BYTES;
            readFully(m_stream, fmt, inBuffer);
            bodyRead = inBuffer;
            consumed += inBuffer;
            const unsigned tag = getUInt16LE(fmt, 0);
            if (tag != 1)
                throw lang::Exception(
                    lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x}", tag));
            m_audioFormat = 1;
            m_channels = static_cast<int>(getUInt16LE(fmt, 2));
            m_sampleRate = static_cast<int>(getUInt32LE(fmt, 4));
            m_byteRate = static_cast<int>(getUInt32LE(fmt, 8));
            m_blockAlign = static_cast<int>(getUInt16LE(fmt, 12));
            m_bitsPerSample = static_cast<int>(getUInt16LE(fmt, 14));
            haveFormat = true;
        }
        if (bodyRead < chunkSize) {
            const int skipped = m_stream->skip(chunkSize - bodyRead);
            if (skipped > 0) {
                bodyRead += skipped;
                consumed += skipped;
            }
        }
        if (bodyRead < chunkSize)
            break; // truncated inside the chunk
        if (chunkSize % 2 != 0) {
            unsigned char pad = 0;
            if (m_stream->read(&pad, 1) == 1) {
                ++consumed;
                if (pad != 0)
                    carried = pad;
            }
        }
    }
}

void AudioReader::readHeader_raw(const AudioConfiguration& configuration)
{
    m_audioFormat = 1;
    m_channels = configuration.channels;
    m_sampleRate = configuration.samplesPerSecond;
    m_bitsPerSample = configuration.bitsPerSample;
    m_blockAlign = (m_bitsPerSample * m_channels) / 8;
    m_byteRate = m_blockAlign * m_sampleRate;
    const int available = m_stream->available();
    m_dataSize = available >= 0 ? available : -1;
    m_dataOffset = 0;
    m_format = io::WAV;
}

int AudioReader::readData_wav(void* buffer, int position, int bytes)
{
    if (bytes <= 0 || position < 0)
        return 0;
    int want = bytes;
    if (m_dataSize >= 0) {
        if (position >= m_dataSize)
            return 0;
        if (want > m_dataSize - position)
            want = m_dataSize - position;
    }
    const int64_t at = int64_t(m_dataOffset) + position;
    if (at > INT_MAX || !m_stream->seek(static_cast<int>(at), io::InputStream::SEEKMODE_START))
        return 0;
    const int got = m_stream->read(buffer, want);
    return got > 0 ? got : 0;
}

void AudioReader::init_mp3()
{
    libraryMutex().lock();
    // A failed initialisation is not counted: the next reader tries again.
    if (sm_refCount == 0 && mpg123_init() != MPG123_OK) {
        libraryMutex().unlock();
        throw io::IOException(lang::Format("Failed to initialize MPG123 while reading {0}", streamName()));
    }
    ++sm_refCount;
    libraryMutex().unlock();

    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (!decoder || error != MPG123_OK) {
        if (decoder)
            mpg123_delete(decoder);
        releaseLibrary();
        throw io::IOException(lang::Format("Failed to allocate MPG123 while reading {0}", streamName()));
    }
    // From here on deinit_mp3 undoes both the decoder and the count.
    m_decoder = decoder;
    // Only silences the library's own messages on standard error (a seek
    // back may report a frame it cannot rebuild and then discards); the
    // output format stays the library's default.
    mpg123_param(m_decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_open_feed(m_decoder) != MPG123_OK) {
        deinit_mp3();
        throw io::IOException(lang::Format("Failed to open MPG123 feed while reading {0}", streamName()));
    }
}

void AudioReader::readHeader_mp3()
{
    unsigned char input[MP3_INPUT_BYTES];
    for (;;) {
        // A stream that ends before a frame was found is not an MP3 file (or a
        // truncated one); waiting for more input would never end.
        const int n = m_stream->read(input, MP3_INPUT_BYTES);
        if (n <= 0)
            throw io::IOException(lang::Format("Failed to read MP3 header while reading {0}", streamName()));
        size_t done = 0;
        const int answer = mpg123_decode(m_decoder, input, size_t(n), nullptr, 0, &done);
        if (answer == MPG123_NEW_FORMAT)
            break;
        if (answer != MPG123_NEED_MORE)
            throw io::IOException(lang::Format("Failed to read MP3 header while reading {0}", streamName()));
    }

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_getformat(m_decoder, &rate, &channels, &encoding);
    m_sampleRate = static_cast<int>(rate);
    m_channels = channels;
    // Later frames may change rate or channels (files joined end to end). The
    // output keeps the first frame's format, which the library then converts
    // to, so the PCM stays what the header says and reads never stop at a
    // format change.
    if (mpg123_format_none(m_decoder) != MPG123_OK || mpg123_format(m_decoder, rate, channels, encoding) != MPG123_OK)
        throw io::IOException(lang::Format("Failed to set the MP3 output format while reading {0}", streamName()));
    if ((encoding & 0x0f) == 0x0f)
        m_bitsPerSample = 8;
    else if (encoding & 0x40)
        m_bitsPerSample = 16;
    else if (encoding & 0x100)
        m_bitsPerSample = 32;
    else
        throw io::IOException(lang::Format("Invalid bits per sample while reading {0}", streamName()));
    m_dataSize = -1;
    m_decoderPosition = 0;
    m_decodedEnd = -1;
}

void AudioReader::deinit_mp3()
{
    if (!m_decoder)
        return;
    mpg123_delete(m_decoder);
    m_decoder = nullptr;
    releaseLibrary();
}

// Positions the decoder at a sample offset and the stream where the decoder
// wants its next input. False when the stream ends before the decoder could
// settle, or the decoder refuses: the read then yields nothing.
bool AudioReader::seek_mp3(long sampleOffset)
{
    unsigned char input[MP3_INPUT_BYTES];
    off_t inputOffset = 0;
    off_t answer = mpg123_feedseek(m_decoder, sampleOffset, SEEK_SET, &inputOffset);
    while (answer == MPG123_NEED_MORE) {
        const int n = m_stream->read(input, MP3_INPUT_BYTES);
        if (n <= 0 || mpg123_feed(m_decoder, input, size_t(n)) != MPG123_OK)
            return false;
        answer = mpg123_feedseek(m_decoder, sampleOffset, SEEK_SET, &inputOffset);
    }
    if (answer < 0 || inputOffset < 0 || inputOffset > INT_MAX)
        return false;
    return m_stream->seek(static_cast<int>(inputOffset), io::InputStream::SEEKMODE_START);
}

int AudioReader::readData_mp3(void* buffer, int position, int bytes)
{
    const int frameBytes = (m_bitsPerSample / 8) * m_channels;
    if (bytes <= 0 || position < 0 || frameBytes <= 0 || (m_decodedEnd >= 0 && position >= m_decodedEnd))
        return 0;
    if (position != m_decoderPosition) {
        const long wanted = position / frameBytes;
        m_decoderPosition = -1;
        if (!seek_mp3(wanted))
            return 0;
        m_decoderPosition = int(wanted * frameBytes);
    }

    unsigned char* out = static_cast<unsigned char*>(buffer);
    const size_t room = size_t(bytes);
    size_t done = 0;
    int answer = mpg123_decode(m_decoder, nullptr, 0, out, room, &done);
    size_t total = done;
    unsigned char input[MP3_INPUT_BYTES];
    bool exhausted = false;
    for (;;) {
        // A frame announced as a new format is read but not yet decoded; it
        // must not be left pending: a seek with a frame pending makes the
        // library decode it later into a buffer still holding output, past
        // its end.
        if (answer == MPG123_NEW_FORMAT) {
            done = 0;
            answer = mpg123_decode(m_decoder, nullptr, 0, out + total, room - total, &done);
            total += done;
            continue;
        }
        if (answer != MPG123_NEED_MORE || total >= room)
            break;
        const int n = m_stream->read(input, MP3_INPUT_BYTES);
        if (n < 0)
            lang::log::log("Audio", __FILE__, "readData_mp3", __LINE__, lang::log::ERROR,
                           "AudioReader::readData_mp3() ANOMALOUS BUFFER READ, returned len: %d", n);
        if (n <= 0) {
            exhausted = true;
            break;
        }
        done = 0;
        answer = mpg123_decode(m_decoder, input, size_t(n), out + total, room - total, &done);
        total += done;
    }
    m_decoderPosition += static_cast<int>(total);
    if (exhausted)
        m_decodedEnd = m_decoderPosition;
    return static_cast<int>(total);
}

} // namespace audio
