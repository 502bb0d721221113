/*
 * Hands out PCM by asking a reader for bytes at the position held in the caller's cursor, so
 * several playing instances can share one clip, each at its own place. Format queries go to the
 * same reader; without one they answer 0 and no data comes.
 */
#include "audio/AudioClip.h"

#include "audio/AudioClipCursor.h"
#include "audio/AudioReader.h"
#include "io/ByteArrayInputStream.h"

namespace audio
{

AudioClip::AudioClip(AudioOutput*) {}

AudioClip::AudioClip(AudioOutput*, lang::Ptr<io::InputStream> stream, io::FileFormat format)
    : m_stream(stream), m_reader(new AudioReader(stream, format))
{
}

// A negative count is taken as 0. m_stream is declared before m_reader, so it is set when the
// reader is built from it.
AudioClip::AudioClip(AudioOutput*, const void* data, int bytes, const AudioConfiguration& configuration)
    : m_stream(new io::ByteArrayInputStream(data, bytes > 0 ? bytes : 0)),
      m_reader(new AudioReader(m_stream, configuration))
{
}

AudioClip::~AudioClip() {}

int AudioClip::getData(void* buffer, int bytes, AudioClipCursor* cursor)
{
    if (!m_reader || !cursor)
        return 0;
    const int n = m_reader->readData(buffer, cursor->bytePosition(), bytes);
    if (n <= 0)
        return 0;
    // After a short read the cursor moves only by what arrived.
    cursor->advance(n);
    return n;
}

int AudioClip::audioFormat() const { return m_reader ? m_reader->audioFormat() : 0; }
int AudioClip::channels() const { return m_reader ? m_reader->channels() : 0; }
int AudioClip::sampleRate() const { return m_reader ? m_reader->sampleRate() : 0; }
int AudioClip::byteRate() const { return m_reader ? m_reader->byteRate() : 0; }
int AudioClip::blockAlign() const { return m_reader ? m_reader->blockAlign() : 0; }
int AudioClip::bitsPerSample() const { return m_reader ? m_reader->bitsPerSample() : 0; }
int AudioClip::dataSize() const { return m_reader ? m_reader->dataSize() : 0; }

} // namespace audio
