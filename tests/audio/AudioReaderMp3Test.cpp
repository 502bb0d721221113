#include "Mp3Fixture.h"

#include "audio/AudioClip.h"
#include "audio/AudioClipCursor.h"
#include "audio/AudioReader.h"
#include "audio/CompositeAudioClip.h"
#include "io/FileInputStream.h"
#include "io/IOException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace audiotest;

namespace
{

const io::FileFormat MP3 = io::MP3;
const int TONE_FRAMES = 44100; // one second

class AudioReaderMp3 : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_mp3 = new Bytes(encodeMp3(toneWav(TONE_FRAMES)));
        s_pcm = new Bytes();
        if (s_mp3->empty())
            return;
        audio::AudioReader reader(streamOf(*s_mp3), MP3);
        *s_pcm = decodeAll(reader, 0, 4096);
    }

    static void TearDownTestSuite()
    {
        delete s_mp3;
        delete s_pcm;
        s_mp3 = s_pcm = nullptr;
    }

    void SetUp() override { ASSERT_FALSE(s_mp3->empty()) << "could not encode the fixture with lame"; }

    // Reads from position on in requests of chunk bytes until the reader gives 0.
    static Bytes decodeAll(audio::AudioReader& reader, int position, int chunk)
    {
        Bytes all;
        Bytes buffer(static_cast<size_t>(chunk));
        for (;;) {
            const int n = reader.readData(buffer.data(), position, chunk);
            if (n <= 0)
                break;
            all.insert(all.end(), buffer.begin(), buffer.begin() + n);
            position += n;
        }
        return all;
    }

    static Bytes* s_mp3;
    static Bytes* s_pcm; // one sequential decode of the whole fixture
};

Bytes* AudioReaderMp3::s_mp3 = nullptr;
Bytes* AudioReaderMp3::s_pcm = nullptr;

} // namespace

TEST_F(AudioReaderMp3, HeaderUsesTheLibraryDefaultOutput)
{
    audio::AudioReader reader(streamOf(*s_mp3), MP3);
    EXPECT_EQ(reader.bitsPerSample(), 16);
    EXPECT_EQ(reader.channels(), 2);
    EXPECT_EQ(reader.sampleRate(), 44100);
    EXPECT_EQ(reader.dataSize(), -1);
    EXPECT_EQ(reader.byteRate(), 0);
    EXPECT_EQ(reader.blockAlign(), 0);
    EXPECT_EQ(reader.audioFormat(), 0);
    EXPECT_EQ(reader.dataOffset(), 0);
}

TEST_F(AudioReaderMp3, DecodesTheWholeTone)
{
    // The encoder's delay and padding are removed by the decoder, so the
    // decoded length is the tone's own.
    EXPECT_EQ(s_pcm->size(), size_t(TONE_FRAMES) * 4);
    // The 440 Hz left channel is there: the signal is far from silent.
    int64_t energy = 0;
    for (size_t i = 0; i + 1 < s_pcm->size(); i += 4) {
        const int16_t left = int16_t(s_pcm->at(i) | (s_pcm->at(i + 1) << 8));
        energy += int64_t(left) * left;
    }
    EXPECT_GT(energy / TONE_FRAMES, 1000 * 1000);
}

TEST_F(AudioReaderMp3, RewindAndInterleavedCursorsGiveTheSequentialBytes)
{
    lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(nullptr, streamOf(*s_mp3), MP3));
    EXPECT_EQ(clip->dataSize(), -1);
    audio::AudioClipCursor a, b;
    Bytes fromA, fromB, chunk(4096);
    bool aDone = false, bDone = false;
    // b starts 10 reads late; each read of one makes the decoder seek for the other.
    for (int step = 0; !(aDone && bDone); ++step) {
        if (!aDone) {
            const int n = clip->getData(chunk.data(), 4096, &a);
            fromA.insert(fromA.end(), chunk.begin(), chunk.begin() + n);
            aDone = n == 0;
        }
        if (step >= 10 && !bDone) {
            const int n = clip->getData(chunk.data(), 4096, &b);
            fromB.insert(fromB.end(), chunk.begin(), chunk.begin() + n);
            bDone = n == 0;
        }
        ASSERT_LT(step, 1000) << "decoding does not end";
    }
    EXPECT_TRUE(fromA == *s_pcm);
    EXPECT_TRUE(fromB == *s_pcm);

    // A rewind, as a looping instance makes, starts over with the same bytes.
    a.rewind();
    const int n = clip->getData(chunk.data(), 4096, &a);
    ASSERT_EQ(n, 4096);
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), s_pcm->begin()));
}

TEST_F(AudioReaderMp3, SeeksToAnyFramePosition)
{
    audio::AudioReader reader(streamOf(*s_mp3), MP3);
    for (int position : {100000, 4, 50000, 0, 175000}) {
        SCOPED_TRACE(position);
        Bytes out(1000);
        const int n = reader.readData(out.data(), position, 1000);
        ASSERT_EQ(n, 1000);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), s_pcm->begin() + position));
    }
    Bytes out(1000);
    EXPECT_EQ(reader.readData(out.data(), int(s_pcm->size()), 1000), 0);
    EXPECT_EQ(reader.readData(out.data(), int(s_pcm->size()) * 2, 1000), 0);
}

TEST_F(AudioReaderMp3, BrokenFilesFailInsteadOfWaiting)
{
    const int before = audio::AudioReader::sm_refCount;
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"first bytes only", Bytes(s_mp3->begin(), s_mp3->begin() + 100)},
        {"text", Bytes(5000, 'a')},
        {"zeros", Bytes(9000, 0)},
        {"a wav file", toneWav(2000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            audio::AudioReader reader(streamOf(c.file), MP3);
            FAIL() << "accepted";
        } catch (const io::IOException& e) {
            EXPECT_STREQ(e.what(), "Failed to read MP3 header while reading ByteArrayInputStream");
        }
        // A failed reader gives its hold on the library back.
        EXPECT_EQ(audio::AudioReader::sm_refCount, before);
    }

    // Cut in the middle: the header reads, decoding ends early.
    const Bytes half(s_mp3->begin(), s_mp3->begin() + long(s_mp3->size() / 2));
    audio::AudioReader reader(streamOf(half), MP3);
    const Bytes pcm = decodeAll(reader, 0, 4096);
    EXPECT_GT(pcm.size(), s_pcm->size() / 3);
    EXPECT_LT(pcm.size(), s_pcm->size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), s_pcm->begin()));
    Bytes out(100);
    EXPECT_EQ(reader.readData(out.data(), int(s_pcm->size()) - 100, 100), 0) << "seek past a cut file";
}

TEST_F(AudioReaderMp3, FilesJoinedEndToEndKeepTheFirstFormat)
{
    // One second of a stereo tone, then one second of a mono tone at another
    // rate: the second file's frames are another MPEG version, rate and
    // channel count. Its frames are converted down, or up, to the first one's.
    for (int firstRate : {22050, 44100}) {
        const int secondRate = firstRate == 22050 ? 44100 : 22050;
        SCOPED_TRACE(firstRate);
        std::vector<int16_t> mono;
        for (int i = 0; i < secondRate; ++i)
            mono.push_back(int16_t(12000 * std::sin(2 * M_PI * 550 * i / double(secondRate))));
        const Bytes first = encodeMp3(toneWav(firstRate, firstRate));
        const Bytes second = encodeMp3(simpleWav(pcm16(mono), 1, 16, uint32_t(secondRate)));
        ASSERT_FALSE(first.empty() || second.empty());
        Bytes joined = first;
        joined.insert(joined.end(), second.begin(), second.end());

        audio::AudioReader reader(streamOf(joined), MP3);
        EXPECT_EQ(reader.sampleRate(), firstRate);
        EXPECT_EQ(reader.channels(), 2);
        // Two seconds in the first format, without a stop at the change (give or
        // take the second file's delay, padding and tag frame).
        const Bytes pcm = decodeAll(reader, 0, 4096);
        EXPECT_EQ(pcm.size() % 4, 0u);
        EXPECT_NEAR(double(pcm.size()), 2.0 * firstRate * 4, firstRate / 10 * 4);
        // The last quarter is the 550 Hz tone, the same on both channels.
        int64_t energy = 0;
        int same = 0, count = 0;
        for (size_t i = pcm.size() / 16 * 12; i + 3 < pcm.size(); i += 4, ++count) {
            const int16_t left = int16_t(pcm[i] | (pcm[i + 1] << 8));
            const int16_t right = int16_t(pcm[i + 2] | (pcm[i + 3] << 8));
            energy += int64_t(left) * left;
            same += left == right;
        }
        ASSERT_GT(count, 0);
        EXPECT_GT(energy / count, 1000 * 1000);
        EXPECT_EQ(same, count);

        // Going back after the end (as a looping instance does) starts over: the
        // same bytes at the start and inside the first file, the same length,
        // and the first file's samples again (the decoder may round a sample
        // differently after a seek).
        Bytes out(7);
        ASSERT_EQ(reader.readData(out.data(), 0, 7), 7);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), pcm.begin()));
        out.resize(100);
        ASSERT_EQ(reader.readData(out.data(), 40000, 100), 100);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), pcm.begin() + 40000));
        const Bytes again = decodeAll(reader, 0, 4096);
        ASSERT_EQ(again.size(), pcm.size());
        int worst = 0;
        for (size_t i = 0; i + 1 < size_t(firstRate) * 4; i += 2) {
            const int a = int16_t(pcm[i] | (pcm[i + 1] << 8));
            const int b = int16_t(again[i] | (again[i + 1] << 8));
            worst = std::max(worst, std::abs(a - b));
        }
        EXPECT_LE(worst, 2);
    }
}

TEST_F(AudioReaderMp3, LibraryCountFollowsTheReaders)
{
    const int before = audio::AudioReader::sm_refCount;
    {
        audio::AudioReader a(streamOf(*s_mp3), MP3);
        audio::AudioReader b(streamOf(*s_mp3), MP3);
        EXPECT_EQ(audio::AudioReader::sm_refCount, before + 2);
        // Resetting to another format drops the decoder and its hold.
        b.reset(streamOf(simpleWav(pattern(8))), io::WAV,
                audio::AudioConfiguration());
        EXPECT_EQ(audio::AudioReader::sm_refCount, before + 1);
    }
    EXPECT_EQ(audio::AudioReader::sm_refCount, before);
}

TEST_F(AudioReaderMp3, CompositeWithAnMp3PartHasUnknownSize)
{
    const Bytes pcm = pattern(1000);
    std::vector<lang::Ptr<audio::AudioClip>> parts{
        new audio::AudioClip(nullptr, pcm.data(), 1000, audio::AudioConfiguration{2, 16, 44100}),
        new audio::AudioClip(nullptr, streamOf(*s_mp3), MP3)};
    audio::CompositeAudioClip composite(nullptr, parts);
    EXPECT_EQ(composite.dataSize(), -1);
    // The MP3 part follows the raw part without a gap.
    audio::AudioClipCursor cursor;
    Bytes out(3000);
    ASSERT_EQ(composite.getData(out.data(), 3000, &cursor), 3000);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1000, pcm.begin()));
    EXPECT_TRUE(std::equal(out.begin() + 1000, out.end(), s_pcm->begin()));
    EXPECT_EQ(cursor.partIndex(), 1);
    EXPECT_EQ(cursor.bytePosition(), 2000);
}

TEST_F(AudioReaderMp3, StreamedClipsReadFromFiles)
{
    char folder[] = "/tmp/tumble-audio-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const Bytes wavPcm = pattern(10001);
    const Bytes wav = makeWav({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"LIST", pattern(7)}, {"data", wavPcm}});
    struct Case
    {
        const char* file;
        const Bytes* bytes;
        io::FileFormat format;
        const Bytes* expected;
    };
    const Case cases[] = {{"tone.mp3", s_mp3, MP3, s_pcm}, {"tone.wav", &wav, io::WAV, &wavPcm}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(folder) + "/" + c.file;
        {
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(c.bytes->data()), std::streamsize(c.bytes->size()));
        }
        {
            lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(nullptr, new io::FileInputStream(path), c.format));
            audio::AudioClipCursor first, second;
            Bytes a, b, chunk(3000);
            for (int n = 1, m = 1; n > 0 || m > 0;) {
                n = clip->getData(chunk.data(), 3000, &first);
                a.insert(a.end(), chunk.begin(), chunk.begin() + n);
                m = clip->getData(chunk.data(), 1000, &second);
                b.insert(b.end(), chunk.begin(), chunk.begin() + m);
            }
            EXPECT_TRUE(a == *c.expected);
            EXPECT_TRUE(b == *c.expected);
        }
        std::remove(path.c_str());
    }
    rmdir(folder);
}
