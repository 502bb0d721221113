#pragma once

#include "audio/AudioConfiguration.h"
#include "io/FileFormat.h"
#include "io/InputStream.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

struct mpg123_handle_struct;

namespace audio
{

// Decodes PCM from a stream: RIFF/WAVE files with PCM data, MPEG layer III
// through libmpg123 in feed mode, or raw PCM described by a configuration.
// The header is read by the constructor (or reset), whose exceptions reach
// the caller; readData never throws for bad data, it gives short or zero
// counts. Reads may start at any byte position of the decoded data, but one
// reader must not be read by two threads at once.
class AudioReader : public lang::Object
{
public:
    // Readers that currently hold the MP3 library's initialisation.
    static int sm_refCount;

    AudioReader();
    AudioReader(lang::Ptr<io::InputStream> stream, io::FileFormat format);
    // A raw reader over PCM in the given format.
    AudioReader(lang::Ptr<io::InputStream> stream, const AudioConfiguration& configuration);
    ~AudioReader() override;

    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Takes the new stream, forgets the old one (and its decoder) and reads
    // the header. Format 0 reads raw PCM in the given configuration.
    void reset(lang::Ptr<io::InputStream> stream, io::FileFormat format, const AudioConfiguration& configuration);

    // Copies up to bytes bytes of PCM, starting at byte position of the
    // decoded data, into buffer; returns the count, 0 once the data ends.
    int readData(void* buffer, int position, int bytes);

    io::FileFormat format() const { return m_format; }
    int audioFormat() const { return m_audioFormat; }
    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    int byteRate() const { return m_byteRate; }
    int blockAlign() const { return m_blockAlign; }
    int bitsPerSample() const { return m_bitsPerSample; }
    // -1 when the file does not state it (always for MP3).
    int dataSize() const { return m_dataSize; }
    int dataOffset() const { return m_dataOffset; }

    // One read of n bytes; throws io::IOException unless all n arrive.
    static void readFully(lang::Ptr<io::InputStream> stream, void* buffer, int n);
    static unsigned getUInt16LE(const void* data, int offset);
    static unsigned getUInt32LE(const void* data, int offset);

private:
    lang::Ptr<io::InputStream> m_stream;
    io::FileFormat m_format;
    int m_audioFormat;
    int m_channels;
    int m_sampleRate;
    int m_byteRate;
    int m_blockAlign;
    int m_bitsPerSample;
    int m_dataSize;
    int m_dataOffset;
    mpg123_handle_struct* m_decoder;
    // Byte position of the decoder's next output; -1 when unknown. Kept here
    // because the library's own sample position runs ahead inside the last,
    // trimmed frame.
    int m_decoderPosition;
    // Byte length of the decoded data once a read has exhausted the stream;
    // -1 before. Reads at or past it answer 0 without seeking: a seek to the
    // end leaves the decoder unable to seek back correctly.
    int m_decodedEnd;

    void clearFields();
    void readHeader_wav();
    void readHeader_raw(const AudioConfiguration& configuration);
    void init_mp3();
    void readHeader_mp3();
    void deinit_mp3();
    int readData_wav(void* buffer, int position, int bytes);
    int readData_mp3(void* buffer, int position, int bytes);
    bool seek_mp3(long sampleOffset);
    std::string streamName() const;
};

} // namespace audio
