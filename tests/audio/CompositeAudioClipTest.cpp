/*
 * Checks how AudioClip holds PCM in memory and how CompositeAudioClip joins several clips into
 * one. memoryClip makes the parts, and readAll drains a clip through a cursor until a read returns
 * 0, so what it collected can be compared with the joined bytes. The cursor belongs to the caller
 * and shows afterwards where reading stopped.
 */
#include "WavWriter.h"

#include "audio/AudioClip.h"
#include "audio/AudioClipCursor.h"
#include "audio/CompositeAudioClip.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace
{

const audio::AudioConfiguration STEREO16{2, 16, 44100};

lang::Ptr<audio::AudioClip> memoryClip(const Bytes& pcm, const audio::AudioConfiguration& format = STEREO16)
{
    return new audio::AudioClip(nullptr, pcm.data(), int(pcm.size()), format);
}

// If given, counts gets the size of each read, the closing 0 included. The guard ends the loop
// even if a clip never returns 0.
Bytes readAll(audio::AudioClip& clip, audio::AudioClipCursor& cursor, int chunk, std::vector<int>* counts = nullptr)
{
    Bytes all, buffer(static_cast<size_t>(chunk));
    for (int guard = 0; guard < 100000; ++guard) {
        const int n = clip.getData(buffer.data(), chunk, &cursor);
        if (counts)
            counts->push_back(n);
        if (n == 0)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + n);
    }
    return all;
}

} // namespace

TEST(AudioClipMemory, HoldsItsOwnCopyOfThePcm)
{
    Bytes pcm = pattern(64);
    lang::Ptr<audio::AudioClip> clip = memoryClip(pcm, {1, 8, 11025});
    const Bytes expected = pcm;
    pcm.assign(64, 0); // the caller's buffer may go
    EXPECT_EQ(clip->dataSize(), 64);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->bitsPerSample(), 8);
    EXPECT_EQ(clip->sampleRate(), 11025);
    EXPECT_EQ(clip->blockAlign(), 1);
    EXPECT_EQ(clip->byteRate(), 11025);
    audio::AudioClipCursor cursor;
    EXPECT_EQ(readAll(*clip, cursor, 10), expected);
    EXPECT_EQ(cursor.bytePosition(), 64);
}

TEST(CompositeAudioClip, PartsPlayBackToBack)
{
    const Bytes first = pattern(1000);
    const Bytes second = Bytes(500, 0x42);
    Bytes joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    audio::CompositeAudioClip composite(nullptr, {memoryClip(first), memoryClip(second)});
    EXPECT_EQ(composite.dataSize(), 1500);
    EXPECT_EQ(composite.channels(), 2);
    EXPECT_EQ(composite.bitsPerSample(), 16);
    EXPECT_EQ(composite.sampleRate(), 44100);

    {
        audio::AudioClipCursor cursor;
        std::vector<int> counts;
        EXPECT_EQ(readAll(composite, cursor, 1000, &counts), joined);
        // The first read ends exactly where the first part does; the 0 comes only after both parts
        // are used up.
        EXPECT_EQ(counts, (std::vector<int>{1000, 500, 0}));
    }
    // Requests that straddle the boundary get bytes of both parts in one call.
    for (int chunk : {1, 3, 299, 999, 1001, 4096}) {
        SCOPED_TRACE(chunk);
        audio::AudioClipCursor cursor;
        EXPECT_EQ(readAll(composite, cursor, chunk), joined);
        // At the end the position counts within the last part, 500, not 1500 over the whole.
        EXPECT_EQ(cursor.partIndex(), 1);
        EXPECT_EQ(cursor.bytePosition(), 500);
    }
}

TEST(CompositeAudioClip, EmptyPartsAndNoParts)
{
    const Bytes a = pattern(30), b = pattern(20);
    // An empty clip and a null entry stand between the parts. Stopping at either with a 0 would
    // end readAll after the 30 bytes of a.
    audio::CompositeAudioClip withGap(nullptr, {memoryClip(a), memoryClip(Bytes()), nullptr, memoryClip(b)});
    audio::AudioClipCursor cursor;
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    EXPECT_EQ(readAll(withGap, cursor, 25), joined);
    EXPECT_EQ(withGap.dataSize(), 50);

    audio::CompositeAudioClip none(nullptr, {});
    audio::AudioClipCursor other;
    char buffer[8];
    EXPECT_EQ(none.getData(buffer, 8, &other), 0);
    EXPECT_EQ(none.dataSize(), 0);
    // With no part to take a format from, the fields are 0.
    EXPECT_EQ(none.channels(), 0);
    EXPECT_EQ(none.bitsPerSample(), 0);
}
