#pragma once

#include "audio/AudioConfiguration.h"
#include "io/FileFormat.h"
#include "io/InputStream.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

namespace audio
{

class AudioClipCursor;
class AudioOutput;
class AudioReader;

// A playable sound: a stream and a reader that the mixer pulls PCM from, at
// the position of each playing instance's cursor. Streamed clips keep their
// file open and decode while they play; in-memory clips hold raw PCM. Clips do
// no format conversion. A clip is read by one thread at a time (the mixer).
class AudioClip : public lang::Object
{
public:
    // An empty clip without stream or reader; the base of composite clips.
    explicit AudioClip(AudioOutput* output);
    // A streamed clip. The header is read at once; its exceptions pass on.
    AudioClip(AudioOutput* output, lang::Ptr<io::InputStream> stream, io::FileFormat format);
    // An in-memory clip over a copy of bytes of raw PCM.
    AudioClip(AudioOutput* output, const void* data, int bytes, const AudioConfiguration& configuration);
    ~AudioClip() override;

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Copies up to bytes bytes of PCM from the cursor's position and advances
    // the cursor by the count returned; 0 once the clip has ended.
    virtual int getData(void* buffer, int bytes, AudioClipCursor* cursor);

    virtual int audioFormat() const;
    virtual int channels() const;
    virtual int sampleRate() const;
    virtual int byteRate() const;
    virtual int blockAlign() const;
    virtual int bitsPerSample() const;
    // -1 when unknown (MP3).
    virtual int dataSize() const;

private:
    lang::Ptr<io::InputStream> m_stream;
    lang::Ptr<AudioReader> m_reader;
};

} // namespace audio
