/*
 * Tests AudioInput as an input that captures nothing: a recording is a block of zeros whose size
 * follows from its format and length. recordClip opens a recording and returns its id; stopRecord
 * with that id delivers it to the registered listeners and forgets it. The tests look at the
 * deliveries right after stopRecord, so the callbacks must have run before it returns. The number
 * of open recordings is read through input.impl().
 */
#include "audio/AudioInput.h"
#include "audio/AudioInputImpl.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using audio::AudioConfiguration;
using audio::AudioInput;

namespace
{

// What one callback reported. The samples are reduced to allZero during the callback, so nothing
// here points at the delivered buffer.
struct Delivery
{
    int bytes;
    bool allZero;
    AudioConfiguration format;
    int id;
};

class RecordingListener : public audio::AudioInputListener
{
public:
    void recordFinished(const void* data, int bytes, const AudioConfiguration& format, int id) override
    {
        const unsigned char* b = static_cast<const unsigned char*>(data);
        // A delivery of 0 bytes counts as all zero, since all_of is true for an empty range.
        deliveries.push_back({bytes, std::all_of(b, b + bytes, [](unsigned char c) { return c == 0; }), format, id});
    }
    std::vector<Delivery> deliveries;
};

const AudioConfiguration MONO16_22K{1, 16, 22050};

} // namespace

TEST(AudioInput, ChecksChannelsThenBitsThenRateWithTheirMessages)
{
    const char* const CHANNELS = "Unsupported count of channels while creating AudioInput";
    const char* const BITS = "Unsupported bits per sample while creating AudioInput";
    const char* const RATE = "Unsupported samples per second while creating AudioInput";
    struct Case
    {
        AudioConfiguration format;
        const char* message;
    };
    // The first format is wrong in all three fields and {2, 24, 44000} in two, so the message
    // shows which check comes first; formats with a single bad field could not show that.
    const Case cases[] = {
        {{3, 24, 44000}, CHANNELS}, {{0, 16, 44100}, CHANNELS}, {{2, 24, 44000}, BITS},
        {{1, 12, 22050}, BITS},     {{2, 16, 44000}, RATE},     {{1, 8, 0}, RATE},
    };
    for (const Case& c : cases) {
        try {
            AudioInput input(c.format);
            ADD_FAILURE() << "no exception for " << c.format.channels << "/" << c.format.bitsPerSample << "/"
                          << c.format.samplesPerSecond;
        } catch (const lang::Exception& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
    for (const AudioConfiguration& f : {AudioConfiguration{1, 8, 8000}, AudioConfiguration{2, 16, 96000}})
        EXPECT_NO_THROW(AudioInput input(f));
}

TEST(AudioInput, StartsWithoutEffect)
{
    AudioInput input(MONO16_22K);
    // Starting reports success and still leaves the input not started.
    EXPECT_TRUE(input.startInput());
    EXPECT_FALSE(input.isStarted());
    input.stopInput();
    EXPECT_FALSE(input.isStarted());
}

TEST(AudioInput, RecordingIsSilenceOfTheRequestedLengthDeliveredOnce)
{
    AudioInput input(MONO16_22K);
    RecordingListener first, second;
    input.addListener(&first);
    input.addListener(&second);
    input.addListener(&first); // a second registration is ignored

    // Half a second at 22050 samples of 2 bytes is 22050 bytes; the quarter second further down is
    // 11025.
    const int id = input.recordClip(0.5f);
    EXPECT_EQ(1, input.impl()->recordingCount());
    input.stopRecord(id + 1000); // no such recording
    EXPECT_TRUE(first.deliveries.empty());

    input.stopRecord(id);
    for (const RecordingListener* l : {&first, &second}) {
        ASSERT_EQ(1u, l->deliveries.size());
        const Delivery& d = l->deliveries[0];
        EXPECT_EQ(22050, d.bytes);
        EXPECT_TRUE(d.allZero);
        EXPECT_EQ(id, d.id);
        EXPECT_EQ(1, d.format.channels);
        EXPECT_EQ(16, d.format.bitsPerSample);
        EXPECT_EQ(22050, d.format.samplesPerSecond);
    }
    EXPECT_EQ(0, input.impl()->recordingCount());

    input.stopRecord(id); // gone: nothing more is delivered
    EXPECT_EQ(1u, first.deliveries.size());

    // A removed listener receives nothing; ids keep counting.
    input.removeListener(&first);
    const int next = input.recordClip(0.25f);
    EXPECT_GT(next, id);
    input.stopRecord(next);
    EXPECT_EQ(1u, first.deliveries.size());
    ASSERT_EQ(2u, second.deliveries.size());
    EXPECT_EQ(11025, second.deliveries[1].bytes);
}

TEST(AudioInput, ByteCountsFollowTheFormat)
{
    struct Case
    {
        AudioConfiguration format;
        float seconds;
        int bytes;
    };
    const Case cases[] = {
        {{2, 16, 44100}, 1.0f, 176400}, {{1, 8, 8000}, 0.5f, 4000}, {{2, 8, 11025}, 0.1f, 2205},
        {{1, 16, 22050}, 0.0f, 0},      {{1, 16, 8000}, 0.0001f, 1}, // 1.6 bytes, truncated
    };
    // The size is seconds * rate * channels * bits / 8: 0.1 s of {2, 8, 11025} is 0.1 * 22050 =
    // 2205. A length of 0 still makes one delivery, of 0 bytes.
    for (const Case& c : cases) {
        AudioInput input(c.format);
        RecordingListener listener;
        input.addListener(&listener);
        input.stopRecord(input.recordClip(c.seconds));
        ASSERT_EQ(1u, listener.deliveries.size());
        EXPECT_EQ(c.bytes, listener.deliveries[0].bytes) << c.seconds << " s";
    }
}

TEST(AudioInput, RefusesNegativeAndAbsurdLengths)
{
    AudioInput input(AudioConfiguration{2, 16, 96000});
    // 200 s needs 200 * 384000 = 76800000 bytes, over the 67108864 of 64 MiB, while 170 s needs
    // 65280000. NaN compares false with everything, so a check written as seconds < 0 would let it
    // through.
    const float refused[] = {-0.5f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 1e9f, 200.0f};
    for (float seconds : refused)
        EXPECT_THROW(input.recordClip(seconds), lang::Exception) << seconds;
    EXPECT_EQ(0, input.impl()->recordingCount());
    // 64 MiB in this format is about 174 s.
    EXPECT_NO_THROW(input.stopRecord(input.recordClip(170.0f)));
}

// A listener that stops another recording while being told about one.
TEST(AudioInput, ListenerMayStopAnotherRecordingDuringDelivery)
{
    AudioInput input(MONO16_22K);
    struct Chained : audio::AudioInputListener
    {
        AudioInput* input = nullptr;
        int other = -1;
        std::vector<int> ids;
        void recordFinished(const void*, int, const AudioConfiguration&, int id) override
        {
            ids.push_back(id);
            if (other >= 0) {
                const int o = other;
                // Cleared before the nested call, because stopRecord comes back into this method
                // for the other id; left set, the inner call would try to stop the same recording
                // again.
                other = -1;
                input->stopRecord(o);
            }
        }
    } listener;
    listener.input = &input;
    input.addListener(&listener);
    const int a = input.recordClip(0.1f);
    listener.other = input.recordClip(0.1f);
    const int b = listener.other;
    input.stopRecord(a);
    // The delivery of b runs inside that of a, and each id must appear once although the set of
    // recordings changes during the callback.
    EXPECT_EQ((std::vector<int>{a, b}), listener.ids);
    EXPECT_EQ(0, input.impl()->recordingCount());
}
