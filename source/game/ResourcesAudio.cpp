/*
 * Builds, registers and controls the sounds that a Resources object keeps. A clip is made first,
 * from a bundle file, raw bytes or other clips, and then goes through registerClip into
 * m_audioClips; playing or stopping by name looks it up there and hands it to m_audioOutput. That
 * output is shared state and must exist before a file or raw bytes are loaded or anything is
 * played, as requireOutput throws without it. The playing queries, the master volume and the
 * stopping of a device accept its absence instead.
 */
#include "game/Resources.h"

#include "audio/AudioClip.h"
#include "audio/AudioInput.h"
#include "audio/AudioOutput.h"
#include "audio/AudioReader.h"
#include "audio/CompositeAudioClip.h"
#include "io/BundleInputStream.h"
#include "io/FileFormat.h"
#include "lang/Exception.h"

#include <algorithm>
#include <climits>
#include <typeinfo>
#include <vector>

namespace game
{

namespace
{

// Whole sounds are decoded in pieces of this size.
const int AUDIO_READ_PIECE = 65536;

} // namespace

// Audio objects

audio::AudioOutput* Resources::createAudioOutput(const audio::AudioConfiguration& config)
{
    // Cleared before the new one is built: a single assignment would run the constructor while the
    // old output was still held here.
    m_audioOutput = nullptr;
    m_audioOutput = new audio::AudioOutput(config);
    return m_audioOutput.get();
}

audio::AudioInput* Resources::createAudioInput(const audio::AudioConfiguration& config)
{
    m_audioInput = nullptr;
    m_audioInput = new audio::AudioInput(config);
    return m_audioInput.get();
}

// The old clip is stopped while the map still holds it, because the assignment may drop the last
// reference and the output needs a live pointer. Without an output there is nothing to stop and
// the clip is only replaced.
void Resources::registerClip(const std::string& name, const lang::Ptr<audio::AudioClip>& clip)
{
    const auto it = m_audioClips.find(name);
    if (it != m_audioClips.end()) {
        if (m_audioOutput)
            m_audioOutput->stopClip(it->second.get());
        it->second = clip;
        return;
    }
    m_audioClips[name] = clip;
}

audio::AudioClip* Resources::createAudio(const std::string& file, const std::string& name, bool streamed)
{
    audio::AudioOutput* output = requireOutput("Trying to create audio but no audio output has been created");
    // Resolved outside the try block, so a refused name passes on exactly as filePath throws it.
    const std::string path = filePath(normalise(file));
    lang::Ptr<audio::AudioClip> clip;
    try {
        clip = streamed ? streamedClip(output, path) : wholeClip(output, path);
    } catch (const lang::Exception& e) {
        // The stream's failures name the file; those of the wave header (plain
        // lang::Exceptions) do not, so the file goes in front of them.
        if (typeid(e) != typeid(lang::Exception))
            throw;
        // The typeid test matches the exact class only: a subclass has already been rethrown by
        // the bare throw, which keeps its type for callers that catch it.
        throw lang::Exception(lang::Format("{0}: {1}", path, e.getMessage().format()));
    }
    // Reached only after a successful load, so a failing file leaves the clip registered under
    // this name in place and playing. The registry's reference also keeps the returned plain
    // pointer valid.
    registerClip(name, clip);
    return clip.get();
}

lang::Ptr<audio::AudioClip> Resources::streamedClip(audio::AudioOutput* output, const std::string& path)
{
    lang::Ptr<io::InputStream> stream(new io::BundleInputStream(path));
    return lang::Ptr<audio::AudioClip>(new audio::AudioClip(output, stream, io::guessFileFormat(path)));
}

lang::Ptr<audio::AudioClip> Resources::wholeClip(audio::AudioOutput* output, const std::string& path)
{
    lang::Ptr<io::InputStream> stream(new io::BundleInputStream(path));
    audio::AudioReader reader(stream, io::guessFileFormat(path));
    // Decoded in pieces until the data ends: a header's size is no more than
    // an upper bound, so a damaged file cannot claim more memory than it holds.
    const int limit = reader.dataSize() >= 0 ? reader.dataSize() : INT_MAX;
    std::vector<unsigned char> buffer;
    int bytes = 0;
    // Ends at the limit or at the first read that yields nothing, whichever comes first; a short
    // read just advances bytes by what arrived.
    while (bytes < limit) {
        const int want = std::min(AUDIO_READ_PIECE, limit - bytes);
        // bytes never exceeds the buffer's size, so the unsigned subtraction cannot wrap. Doubling
        // keeps the copying low: with full reads the size goes 65536, 131072, 262144, and the
        // fourth piece fits without growing. With a limit of 100000 the second piece asks for
        // 34464 bytes.
        if (buffer.size() - size_t(bytes) < size_t(want))
            buffer.resize(std::max(buffer.size() * 2, size_t(bytes) + size_t(want)));
        const int n = reader.readData(buffer.data() + bytes, bytes, want);
        if (n <= 0)
            break;
        bytes += n;
    }
    // Cuts off the spare room left by doubling, so the size equals the bytes decoded.
    buffer.resize(size_t(bytes));
    audio::AudioConfiguration config;
    config.channels = reader.channels();
    config.bitsPerSample = reader.bitsPerSample();
    config.samplesPerSecond = reader.sampleRate();
    return lang::Ptr<audio::AudioClip>(new audio::AudioClip(output, buffer.data(), bytes, config));
}

audio::AudioClip* Resources::createAudio(const std::string& name, const void* data, int bytes,
    const audio::AudioConfiguration& config)
{
    audio::AudioOutput* output = requireOutput("Trying to create audio but no audio output has been created");
    lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(output, data, bytes, config));
    registerClip(name, clip);
    return clip.get();
}

audio::CompositeAudioClip* Resources::createCompositeAudio(const std::string& name,
    const std::vector<lang::Ptr<audio::AudioClip>>& clips)
{
    lang::Ptr<audio::CompositeAudioClip> clip(new audio::CompositeAudioClip(m_audioOutput.get(), clips));
    registerClip(name, clip);
    return clip.get();
}

// Audio facade

audio::AudioOutput* Resources::requireOutput(const char* message) const
{
    if (!m_audioOutput)
        throw lang::Exception(lang::Format(message));
    return m_audioOutput.get();
}

int Resources::playAudio(const std::string& name, float volume, bool loop, int track)
{
    // The output is checked before the name, so a missing output throws even when no clip has that
    // name.
    audio::AudioOutput* output = requireOutput("Trying to play audio clip but no audio output has been created");
    audio::AudioClip* clip = getAudioClip(name);
    return clip ? output->playClip(clip, volume, loop, track) : -1;
}

void Resources::stopAudio(const std::string& name)
{
    audio::AudioOutput* output = requireOutput("Trying to stop audio clip but no audio output has been created");
    if (audio::AudioClip* clip = getAudioClip(name))
        output->stopClip(clip);
}

void Resources::pauseAllAudio()
{
    requireOutput("Trying to pause all audio clips but no audio output has been created")->pauseClips();
}

void Resources::resumeAllAudio()
{
    requireOutput("Trying to resume all audio clips but no audio output has been created")->resumeClips();
}

void Resources::stopAllAudio()
{
    requireOutput("Trying to stop all audio clips but no audio output has been created")->stopClips();
}

bool Resources::isAudioPlaying(const std::string& name) const
{
    audio::AudioClip* clip = getAudioClip(name);
    // The output test comes first and short-circuits, so a query is harmless before any output
    // exists.
    return m_audioOutput && clip && m_audioOutput->isClipPlaying(clip);
}

bool Resources::isAudioPlaying(int handle) const { return m_audioOutput && m_audioOutput->isClipPlaying(handle); }

float Resources::getMasterVolume() const { return m_audioOutput ? m_audioOutput->getMasterVolume() : 0.f; }

void Resources::setMasterVolume(float volume)
{
    // Without an output the value is dropped, not remembered for one created later.
    if (m_audioOutput)
        m_audioOutput->setMasterVolume(volume);
}

bool Resources::startAudioOutput()
{
    return requireOutput("Trying to start audio output but no audio output has been created")->startOutput();
}

bool Resources::startAudioInput()
{
    if (!m_audioInput)
        throw lang::Exception(lang::Format("Trying to start audio input but no audio input has been created"));
    return m_audioInput->startInput();
}

void Resources::stopAudioOutput()
{
    if (m_audioOutput)
        m_audioOutput->stopOutput();
}

void Resources::stopAudioInput()
{
    if (m_audioInput)
        m_audioInput->stopInput();
}

} // namespace game
