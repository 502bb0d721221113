/*
 * Checks audio::AudioReader against WAV bytes built in memory, so expected offsets and sizes can
 * be worked out by hand. A table of header cases goes through one loop that compares either the
 * parsed fields or the kind and text of the exception. The later tests read at and past the edges
 * of the data chunk, build readers over headerless PCM and decode little-endian integers. The last
 * one goes through AudioClip, where two cursors take turns on one stream and each must still get
 * its own bytes.
 */
#include "WavWriter.h"

#include "audio/AudioClip.h"
#include "audio/AudioClipCursor.h"
#include "audio/AudioReader.h"
#include "io/IOException.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace audiotest;

namespace
{

const io::FileFormat WAV = io::WAV;

enum Outcome
{
    PARSED,
    LANG_ERROR, // a lang::Exception that is not an io::IOException
    IO_ERROR
};

// Rows are filled by position, so a field added in the middle shifts the values of every row. An
// error row is judged by outcome and message alone; its two zeros are never compared.
struct HeaderCase
{
    const char* name;
    Bytes file;
    Outcome outcome;
    std::string message; // for errors: the whole message
    int dataOffset;
    int dataSize;
};

std::vector<HeaderCase> headerCases()
{
    const Bytes data = pattern(10);
    const Bytes fmt = fmtBody(1, 2, 22050, 16);
    Chunk odd{"LIST", pattern(5)};
    // With no pad byte after the 5 bytes, the next chunk starts at an odd offset: 36 + 8 + 5 = 49,
    // and its data at 57.
    Chunk unpadded{"LIST", pattern(5), false};
    // Declares 2^31 bytes, one more than a signed 32-bit int holds, and has no body. It is refused
    // before the data chunk but makes no difference after it, where the reader has already
    // stopped.
    Chunk huge{"junk", {}, true, 0x80000000LL};
    Chunk hugeData{"data", data, true, 0xFFFFFFFFLL};
    Chunk shortData{"data", data, true, 1000};
    // Offsets add up from 12 bytes of RIFF header, 8 bytes for each chunk header, and the bodies.
    // fmt then data gives 12 + 8 + 16 + 8 = 44; a 4-byte fact chunk in between adds 12 and gives
    // 56; a 5-byte LIST chunk with its pad adds 14 and gives 58.
    return {
        {"fmt then data", makeWav({{"fmt ", fmt}, {"data", data}}), PARSED, "", 44, 10},
        {"chunk between fmt and data", makeWav({{"fmt ", fmt}, {"fact", pattern(4)}, {"data", data}}), PARSED, "",
         56, 10},
        {"chunk before fmt", makeWav({{"LIST", pattern(6)}, {"fmt ", fmt}, {"data", data}}), PARSED, "", 58, 10},
        {"odd chunk with pad byte", makeWav({{"fmt ", fmt}, odd, {"data", data}}), PARSED, "", 58, 10},
        {"odd chunk without pad byte", makeWav({{"fmt ", fmt}, unpadded, {"data", data}}), PARSED, "", 57, 10},
        {"odd data chunk", makeWav({{"fmt ", fmt}, {"data", pattern(9)}}), PARSED, "", 44, 9},
        {"fmt with extension", makeWav({{"fmt ", fmtBody(1, 2, 22050, 16, 2)}, {"data", data}}), PARSED, "", 46, 10},
        {"fmt larger than the buffer", makeWav({{"fmt ", fmtBody(1, 2, 22050, 16, 300)}, {"data", data}}), PARSED,
         "", 344, 10},
        {"chunks after data are not read", makeWav({{"fmt ", fmt}, {"data", data}, huge}), PARSED, "", 44, 10},
        {"data claims more than the file", makeWav({{"fmt ", fmt}, shortData}), PARSED, "", 44, 1000},
        {"no data chunk", makeWav({{"fmt ", fmt}, {"LIST", pattern(4)}}), PARSED, "", 0, 0},
        {"data before fmt", makeWav({{"data", data}, {"fmt ", fmt}}), LANG_ERROR,
         "Missing fmt chunk before data chunk in wav file", 0, 0},
        {"float format tag", makeWav({{"fmt ", fmtBody(3, 2, 22050, 32)}, {"data", data}}), LANG_ERROR,
         "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3", 0, 0},
        {"extensible format tag", makeWav({{"fmt ", fmtBody(0xFFFE, 2, 22050, 16, 24)}, {"data", data}}),
         LANG_ERROR, "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0xfffe", 0, 0},
        {"not RIFF", makeWav({{"fmt ", fmt}, {"data", data}}, "RIFX"), LANG_ERROR,
         "Only RIFF/WAVE sounds are currently supported", 0, 0},
        {"not WAVE", makeWav({{"fmt ", fmt}, {"data", data}}, "RIFF", "AVI "), LANG_ERROR,
         "Only RIFF/WAVE sounds are currently supported", 0, 0},
        {"fmt shorter than its fields", makeWav({{"fmt ", Bytes(fmt.begin(), fmt.begin() + 14)}, {"data", data}}),
         IO_ERROR, "Invalid fmt chunk size 14 in wav file ByteArrayInputStream", 0, 0},
        {"chunk size of 2^31", makeWav({{"fmt ", fmt}, huge, {"data", data}}), IO_ERROR,
         "Invalid chunk size 2147483648 in wav file ByteArrayInputStream", 0, 0},
        {"data size of 2^32-1", makeWav({{"fmt ", fmt}, hugeData}), IO_ERROR,
         "Invalid chunk size 4294967295 in wav file ByteArrayInputStream", 0, 0},
        {"truncated file header", Bytes{'R', 'I', 'F', 'F', 0, 0}, IO_ERROR,
         "Failed to read 12 bytes from ByteArrayInputStream", 0, 0},
        {"truncated chunk header", [] {
             Bytes b = makeWav({{"fmt ", fmtBody(1, 2, 22050, 16)}});
             // Only 3 bytes of the 8-byte chunk header are there, so the file ends inside the
             // chunk id.
             b.insert(b.end(), {'d', 'a', 't'});
             return b;
         }(),
         IO_ERROR, "Failed to read 8 bytes from ByteArrayInputStream", 0, 0},
        {"truncated fmt body", [] {
             Bytes b = makeWav({{"fmt ", fmtBody(1, 2, 22050, 16)}});
             // Leaves 32 of 36 bytes: 12 of RIFF header, 8 of chunk header and 12 of the 16 that
             // fmt declares.
             b.resize(b.size() - 4);
             return b;
         }(),
         IO_ERROR, "Failed to read 16 bytes from ByteArrayInputStream", 0, 0},
    };
}

} // namespace

TEST(AudioReaderWav, HeaderCases)
{
    for (const HeaderCase& c : headerCases()) {
        SCOPED_TRACE(c.name);
        try {
            audio::AudioReader reader(streamOf(c.file), WAV);
            ASSERT_EQ(c.outcome, PARSED) << "parsed a file that must be refused";
            EXPECT_EQ(reader.dataOffset(), c.dataOffset);
            EXPECT_EQ(reader.dataSize(), c.dataSize);
            // The row without a data chunk has size 0 and skips these checks. The other rows that
            // parse share one format: 2 channels of 16 bits give a block of 4 bytes, and 22050 * 4
            // = 88200 bytes a second.
            if (c.dataSize > 0) {
                EXPECT_EQ(reader.audioFormat(), 1);
                EXPECT_EQ(reader.channels(), 2);
                EXPECT_EQ(reader.sampleRate(), 22050);
                EXPECT_EQ(reader.byteRate(), 88200);
                EXPECT_EQ(reader.blockAlign(), 4);
                EXPECT_EQ(reader.bitsPerSample(), 16);
            }
        } catch (const io::IOException& e) {
            // This handler has to stand before the one for lang::Exception, the base class, which
            // would otherwise take I/O errors too.
            EXPECT_EQ(c.outcome, IO_ERROR);
            EXPECT_EQ(std::string(e.what()), c.message);
        } catch (const lang::Exception& e) {
            EXPECT_EQ(c.outcome, LANG_ERROR);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(AudioReaderWav, ReadsAtEveryBoundary)
{
    // The data chunk is followed by another chunk, which must never leak into
    // the PCM.
    const Bytes data = pattern(37);
    const Bytes file = makeWav({{"fmt ", fmtBody(1, 1, 8000, 8)}, {"data", data}, {"LIST", Bytes(20, 0xEE)}});
    audio::AudioReader reader(streamOf(file), WAV);
    ASSERT_EQ(reader.dataSize(), 37);

    for (int position = 0; position <= 40; ++position) {
        for (int bytes : {0, 1, 2, 5, 36, 37, 64}) {
            SCOPED_TRACE("position " + std::to_string(position) + ", bytes " + std::to_string(bytes));
            // The spare byte keeps its 0xAA unless the reader writes more than it reports.
            Bytes out(size_t(bytes) + 1, 0xAA);
            const int n = reader.readData(out.data(), position, bytes);
            // Position 35 with 5 bytes leaves 2; position 40 gives -3, raised to 0.
            const int expected = std::max(0, std::min(bytes, 37 - position));
            ASSERT_EQ(n, expected);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[size_t(i)], data[size_t(position + i)]);
            EXPECT_EQ(out[size_t(n)], 0xAA) << "wrote past the count";
        }
    }
}

TEST(AudioReaderWav, DataClaimingMoreThanTheFileEndsWithShortReads)
{
    const Bytes file = makeWav({{"fmt ", fmtBody(1, 1, 8000, 8)}, {"data", pattern(10), true, 1000}});
    audio::AudioReader reader(streamOf(file), WAV);
    Bytes out(100);
    // The first read stops at the 10 bytes that exist. Position 500 lies inside the declared 1000
    // but past the end of the stream, and must give 0 rather than an exception.
    EXPECT_EQ(reader.readData(out.data(), 0, 100), 10);
    EXPECT_EQ(reader.readData(out.data(), 10, 100), 0);
    EXPECT_EQ(reader.readData(out.data(), 500, 100), 0);
}

TEST(AudioReaderWav, RawReaders)
{
    const Bytes data = pattern(100);
    {
        // Format 0 through the format constructor: raw PCM of an unknown format.
        audio::AudioReader reader(streamOf(data), io::UNKNOWN);
        EXPECT_EQ(reader.channels(), 0);
        EXPECT_EQ(reader.sampleRate(), 0);
        EXPECT_EQ(reader.bitsPerSample(), 0);
        EXPECT_EQ(reader.blockAlign(), 0);
        EXPECT_EQ(reader.audioFormat(), 1);
        EXPECT_EQ(reader.dataSize(), 100);
        EXPECT_EQ(reader.format(), io::WAV);
        Bytes out(100);
        // Asks for twice the size of out; the clamp to the 100 bytes of data is what keeps the
        // write in bounds.
        ASSERT_EQ(reader.readData(out.data(), 0, 200), 100);
        EXPECT_EQ(out, data);
    }
    {
        audio::AudioReader reader(streamOf(data), audio::AudioConfiguration{2, 16, 44100});
        EXPECT_EQ(reader.channels(), 2);
        EXPECT_EQ(reader.bitsPerSample(), 16);
        EXPECT_EQ(reader.sampleRate(), 44100);
        EXPECT_EQ(reader.blockAlign(), 4);
        EXPECT_EQ(reader.byteRate(), 176400);
        EXPECT_EQ(reader.dataOffset(), 0);
        Bytes out(30);
        ASSERT_EQ(reader.readData(out.data(), 80, 30), 20);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 20, data.begin() + 80));
    }
}

TEST(AudioReaderWav, UnsupportedFormatIsRefused)
{
    try {
        // The bytes form a valid WAV, so the refusal can only come from the format value.
        audio::AudioReader reader(streamOf(simpleWav(pattern(4))), static_cast<io::FileFormat>(7));
        FAIL() << "format 7 was accepted";
    } catch (const io::IOException& e) {
        EXPECT_STREQ(e.what(), "Unsupported audio file format while reading ByteArrayInputStream");
    }
    audio::AudioReader empty;
    char buffer[4];
    EXPECT_THROW(empty.readData(buffer, 0, 4), io::IOException);
}

TEST(AudioReaderWav, LittleEndianHelpers)
{
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0xFE, 0xFF, 0x80};
    // Low byte first: 01 02 gives 0x0201. The other two values have their top bit set, which
    // treating the bytes as signed would spoil.
    EXPECT_EQ(audio::AudioReader::getUInt16LE(bytes, 0), 0x0201u);
    EXPECT_EQ(audio::AudioReader::getUInt16LE(bytes, 3), 0xFFFEu);
    EXPECT_EQ(audio::AudioReader::getUInt32LE(bytes, 2), 0x80FFFE03u);
}

TEST(AudioClipStreamed, InstancesAtDifferentPositionsReadTheirOwnBytes)
{
    const Bytes data = pattern(6000);
    lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(nullptr, streamOf(simpleWav(data)), WAV));
    EXPECT_EQ(clip->dataSize(), 6000);
    audio::AudioClipCursor a, b;
    Bytes fromA, fromB;
    Bytes chunk(300);
    // b starts late, so every read of either one moves the shared stream.
    for (int step = 0; step < 20; ++step) {
        int n = clip->getData(chunk.data(), 300, &a);
        fromA.insert(fromA.end(), chunk.begin(), chunk.begin() + n);
        if (step >= 3) {
            n = clip->getData(chunk.data(), 300, &b);
            fromB.insert(fromB.end(), chunk.begin(), chunk.begin() + n);
        }
    }
    EXPECT_EQ(fromA, data);
    EXPECT_EQ(a.bytePosition(), 6000);
    EXPECT_EQ(b.bytePosition(), 17 * 300);
    EXPECT_TRUE(std::equal(fromB.begin(), fromB.end(), data.begin()));
    EXPECT_EQ(clip->getData(chunk.data(), 300, &a), 0);
}
