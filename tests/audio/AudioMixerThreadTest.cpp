#include "MixerTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace audiotest;

// Play, stop, pause and volume changes on the game thread racing the mix on
// the mixing thread. Meant for the ThreadSanitizer build (TUMBLE_TSAN), where
// any unguarded access shows; in the other builds it checks that the lists
// end consistent and that every clip is released, some on the mixing thread.
TEST(AudioMixerThreads, PlayAndStopRaceTheMix)
{
    audio::AudioMixer mixer;
    mixer.start();
    mixer.setClipCountLimit(1, 3);
    std::atomic<bool> done(false);
    std::atomic<int> mixes(0);

    std::thread mixing([&] {
        std::vector<uint8_t> buffer(1024);
        while (!done.load()) {
            mixer.mixUnlimited16(STEREO16, buffer.data(), unsigned(buffer.size()));
            mixes.fetch_add(1);
        }
    });

    lang::Ptr<audio::AudioClip> kept = clip16(ramp(300), STEREO16);
    int played = 0;
    for (int i = 0; i < 3000; ++i) {
        // A fresh clip whose only lasting holder is the mixer: it is destroyed
        // on the mixing thread when its instance is dropped.
        lang::Ptr<audio::AudioClip> fresh = clip16(ramp(50 + i % 100), i % 2 ? MONO16 : STEREO16);
        const int id = mixer.playClip(fresh, 0.5f + float(i % 3), i % 4 == 0, i % 8);
        if (id >= 0)
            ++played;
        mixer.playClip(kept, 1.0f, false, 1);
        switch (i % 7) {
        case 0:
            mixer.stopClip(id);
            break;
        case 1:
            mixer.pauseClip(id);
            break;
        case 2:
            mixer.resumeClip(id - 1);
            break;
        case 3:
            mixer.setClipVolume(kept, float(i % 5));
            break;
        case 4:
            mixer.setTrackVolume(float(i % 3) / 2, i % 8);
            break;
        case 5:
            mixer.isClipPlaying(kept);
            mixer.getPlayingClipCount(i % 8);
            break;
        default:
            mixer.stopClip(kept);
            break;
        }
        if (i % 500 == 499)
            mixer.stopClips();
        if (i % 100 == 0)
            std::this_thread::yield();
    }
    // Let the mixer run at least once more after the last play.
    const int seen = mixes.load();
    while (mixes.load() < seen + 2)
        std::this_thread::yield();
    mixer.stopClips();
    const int stopped = mixes.load();
    while (mixes.load() < stopped + 2)
        std::this_thread::yield();
    done.store(true);
    mixing.join();

    EXPECT_GT(played, 0);
    for (int track = 0; track < audio::AudioMixer::TRACK_COUNT; ++track)
        EXPECT_EQ(mixer.getPlayingClipCount(track), 0);
    EXPECT_FALSE(mixer.isClipPlaying(kept));
    EXPECT_EQ(kept->referenceCount(), 1) << "the mixer still holds the clip";
}
