// Writes the seed corpora of the fuzz targets, fuzz/corpus/<target>/, from the
// fixture builders of the tests (images, sounds, containers). Run by hand after
// a format gains a feature worth seeding:
//
//     build-fuzz/fuzz/fuzz_make_seeds fuzz/corpus
//
// The corpora are committed; libFuzzer adds what it finds in a scratch folder.

#include "audio/Mp3Fixture.h"
#include "audio/WavWriter.h"
#include "game/Bytes.h"
#include "game/TextFixtures.h"
#include "img/ImageFixtures.h"

#include "gr/SurfaceFormat.h"
#include "util/AES.h"
#include "util/CipherKeys.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Set once by main before the first seed is built; each write puts its target folder under it.
std::string g_root;

// The three overloads below end here. Opening with "wb" replaces a seed of the same name, so a
// rerun renews the corpus in place but leaves files whose names are no longer written. If a file
// can't be opened the program exits with 1, and the seeds written before it stay.
void write(const std::string& target, const std::string& name, const void* data, size_t size)
{
    const std::filesystem::path folder = std::filesystem::path(g_root) / target;
    std::filesystem::create_directories(folder);
    FILE* f = std::fopen((folder / name).string().c_str(), "wb");
    if (!f) {
        std::perror(name.c_str());
        std::exit(1);
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    write(target, name, bytes.data(), bytes.size());
}

void write(const std::string& target, const std::string& name, const gametest::Bytes& bytes)
{
    write(target, name, bytes.data(), bytes.size());
}

void write(const std::string& target, const std::string& name, const std::string& text)
{
    write(target, name, text.data(), text.size());
}

// Deterministic filler bytes.
std::vector<uint8_t> noise(size_t n, unsigned seed)
{
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        // The unsigned arithmetic wraps modulo 2^32, so equal arguments give equal bytes and a
        // rerun yields the same seeds. The byte comes from bits 16 to 23, because the low bits of
        // such a generator repeat quickly. Seed 1 steps to 1103527590, whose first byte is 198.
        seed = seed * 1103515245u + 12345u;
        out[i] = uint8_t(seed >> 16);
    }
    return out;
}

// The third argument, 255 - i * 5, reaches 0 at i = 51, so n must not pass 52. The first one
// exceeds 255 from i = 7 on, where it is 259.
std::vector<uint32_t> colours(int n)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(imgtest::rgba(unsigned(i * 37), unsigned(i * 11), unsigned(255 - i * 5), unsigned(128 + i)));
    return out;
}

void images()
{
    using namespace imgtest;
    // A width of 5 makes the row padding matter: at 24 bits a row has 15 bytes of pixels and is
    // stored in 16.
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        BmpLayout bmp;
        bmp.bitsPerPixel = bits;
        bmp.width = 5;
        bmp.height = 3;
        // One depth stores its rows from the top, the others from the bottom, so both row orders
        // are seeded.
        bmp.topDown = bits == 24;
        if (bits <= 8) {
            // Two entries for 1 bit, 16 for both 4 and 8 bits: the 8-bit file has a palette
            // shorter than the 256 its indices could reach. The modulo below keeps all 15 indices
            // inside it.
            bmp.palette = colours(1 << (bits < 4 ? 1 : 4));
            for (int i = 0; i < 15; ++i)
                bmp.pixels.push_back(uint32_t(i % bmp.palette.size()));
        } else {
            bmp.pixels = colours(15);
        }
        write("image_bmp", "bmp" + std::to_string(bits), makeBmp(bmp));
    }
    struct Tga
    {
        const char* name;
        int type, depth, colorMapType;
    };
    for (const Tga& t : {Tga{"true24", 2, 24, 0}, Tga{"true32", 2, 32, 0}, Tga{"rle24", 10, 24, 0},
             Tga{"grey", 3, 8, 0}, Tga{"rlegrey", 11, 8, 0}, Tga{"mapped", 1, 8, 1}, Tga{"rlemapped", 9, 8, 1}}) {
        TgaLayout tga;
        tga.imageType = t.type;
        tga.width = 5;
        tga.height = 3;
        tga.depth = t.depth;
        // In the TGA descriptor 0x20 puts the first row at the top and the low four bits count the
        // alpha bits, here 8. The other seeds start at the bottom with no alpha.
        tga.descriptor = t.depth == 32 ? 0x28 : 0;
        if (t.colorMapType) {
            tga.colorMapType = 1;
            tga.colorMapEntryBits = 24;
            tga.colorMapEntries = 4;
            // Four entries of 24 bits take 12 bytes; a change to either number must change this
            // length too.
            tga.colorMap = noise(12, 3);
        }
        // The run-length types are the plain ones plus 8: 9, 10 and 11 for mapped, true colour and
        // grey.
        const bool rle = t.type >= 9;
        const int bytes = t.depth / 8;
        for (int row = 0; row < 3; ++row) {
            if (rle) {
                // A run of 3, then 2 raw pixels.
                tga.data.push_back(0x82);
                for (int b = 0; b < bytes; ++b)
                    tga.data.push_back(uint8_t(row * 40 + b));
                // The low seven bits of a packet header hold the pixel count less one, and the
                // high bit marks a run: 0x82 is a run of 3, 0x01 is 2 raw pixels. Together they
                // fill the width of 5, so no packet crosses a row.
                tga.data.push_back(0x01);
                for (int b = 0; b < 2 * bytes; ++b)
                    tga.data.push_back(uint8_t(t.colorMapType ? b % 4 : 200 - b));
            } else {
                // For a mapped image these bytes are indices, and b % 4 keeps them within the four
                // map entries.
                for (int b = 0; b < 5 * bytes; ++b)
                    tga.data.push_back(uint8_t(t.colorMapType ? b % 4 : row * 50 + b));
            }
        }
        write("image_tga", t.name, makeTga(tga));
    }
    struct Png
    {
        const char* name;
        int colorType, bitDepth;
        bool interlaced;
    };
    for (const Png& p : {Png{"rgb8", 2, 8, false}, Png{"rgba8", 6, 8, true}, Png{"grey1", 0, 1, false},
             Png{"greyalpha16", 4, 16, false}, Png{"palette4", 3, 4, true}, Png{"rgb16", 2, 16, false}}) {
        PngLayout png;
        png.width = 5;
        png.height = 3;
        png.colorType = p.colorType;
        png.bitDepth = p.bitDepth;
        png.interlaced = p.interlaced;
        const int channels = p.colorType == 2 ? 3 : p.colorType == 6 ? 4 : p.colorType == 4 ? 2 : 1;
        // Rows are packed to bits and rounded up to whole bytes: "palette4" needs 20 bits, so 3
        // bytes, and "rgb16" needs 240 bits, so 30.
        const size_t rowBytes = (size_t(5) * channels * p.bitDepth + 7) / 8;
        for (int row = 0; row < 3; ++row)
            png.rows.push_back(noise(rowBytes, unsigned(row + p.bitDepth)));
        // Sixteen entries cover every 4-bit index, so the noise in the rows can't point past the
        // palette. The three trns values are the alpha of the first three entries; PNG treats the
        // rest as opaque.
        if (p.colorType == 3) {
            for (int i = 0; i < 16; ++i)
                png.palette.push_back(uint32_t(i * 0x0F0F0F));
            png.trns = {0, 128, 255};
        }
        // Without a palette, trns names one colour to be transparent instead of a list of alphas.
        if (p.colorType == 2 && p.bitDepth == 8)
            png.trns = {1, 2, 3};
        write("image_png", p.name, makePng(png));
    }
    for (int components : {1, 3}) {
        // Neither side is a multiple of the 8-pixel JPEG block, so the decoder has to crop the
        // last blocks.
        const int w = 9, h = 7;
        write("image_jpeg", "jpeg" + std::to_string(components),
            makeJpeg(w, h, components, noise(size_t(w) * h * components, unsigned(components)), 75));
    }
    {
        const int w = 17, h = 16;
        std::vector<uint8_t> smooth;
        // The sum reaches 16 * 12 + 15 * 5 + 2 * 40 = 347, which the cast wraps to 91, so the
        // gradient has a few sharp steps.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    smooth.push_back(uint8_t(x * 12 + y * 5 + c * 40));
        write("image_jpeg", "smooth", makeJpeg(w, h, 3, smooth, 50));
    }
    // PVR: uncompressed, then each compressed payload at an odd size, with mip levels.
    {
        Pvr3Layout pvr;
        pvr.width = 3;
        pvr.height = 5;
        pvr.mips = 2;
        // Level 0 takes 3 * 5 * 4 = 60 bytes and level 1, halved and rounded down to 1 x 2, takes
        // 8. The sizes must follow width, height and mips above.
        pvr.data = noise(3 * 5 * 4 + 1 * 2 * 4, 9);
        write("image_pvr", "rgba", makePvr3(pvr));
    }
    // code goes into the file while format only measures the payload, so both must name the same
    // compression.
    struct Compressed
    {
        const char* name;
        unsigned code;
        gr::SurfaceFormat::SurfaceFormatType format;
    };
    for (const Compressed& c : {Compressed{"pvrtc2", 0, gr::SurfaceFormat::RGB_PVRTC_GL_2BPP},
             Compressed{"pvrtc4", 2, gr::SurfaceFormat::RGB_PVRTC_GL_4BPP},
             Compressed{"etc1", 6, gr::SurfaceFormat::ETC1_RGB_4BPP}, Compressed{"dxt1", 7, gr::SurfaceFormat::DXT1},
             Compressed{"dxt3", 9, gr::SurfaceFormat::DXT3}, Compressed{"dxt5", 11, gr::SurfaceFormat::DXT5}}) {
        const gr::SurfaceFormat format(c.format);
        const bool pvrtc = c.code < 4;
        // The PVRTC seeds use 16 x 8 and a single level; the block formats use 7 x 5, which needs
        // partly used 4 x 4 blocks, and a second level of 3 x 2.
        const unsigned w = pvrtc ? 16 : 7, h = pvrtc ? 8 : 5;
        Pvr3Layout pvr;
        pvr.bits = 0;
        pvr.channels = c.code;
        pvr.width = w;
        pvr.height = h;
        pvr.mips = pvrtc ? 1 : 2;
        size_t bytes = size_t(format.getMemoryUsage(int(w), int(h)));
        // This second level must be added exactly when mips is 2 above, or the data won't match
        // the header.
        if (!pvrtc)
            bytes += size_t(format.getMemoryUsage(int(w / 2), int(h / 2)));
        pvr.data = noise(bytes, c.code + 1);
        write("image_pvr", c.name, makePvr3(pvr));
    }
    {
        PvrLegacyLayout legacy;
        legacy.width = 4;
        legacy.height = 4;
        legacy.flags = 0x20;
        legacy.bitsPerPixel = 4;
        legacy.data = noise(8, 4);
        write("image_pvr", "legacydxt1", makePvrLegacy(legacy));
        // The layout object is used again, so each field that differs is set anew: the first image
        // is 4 x 4 at 4 bits, 8 bytes, this one 3 x 2 at 32 bits, 24 bytes.
        legacy.flags = 0x12;
        legacy.bitsPerPixel = 32;
        legacy.width = 3;
        legacy.height = 2;
        legacy.data = noise(24, 5);
        write("image_pvr", "legacyrgba", makePvrLegacy(legacy));
    }
}

void decoders()
{
    // Format selector (DXT only), width - 1, height - 1, then the blocks.
    for (unsigned f = 0; f < 3; ++f) {
        // The selector is an index into the target's {1, 3, 5}, so the seed named "dxt1" holds
        // DXT3. Bytes 6 and 4 give 7 x 5 pixels, that is 2 x 2 blocks. DXT1 uses 32 of the 64
        // bytes that follow.
        std::vector<uint8_t> in{uint8_t(f), 6, 4};
        const std::vector<uint8_t> blocks = noise(2 * 2 * 16, f + 20);
        in.insert(in.end(), blocks.begin(), blocks.end());
        write("dxt", "dxt" + std::to_string(f), in);
    }
    {
        // No selector here: 8 and 2 mean 9 x 3 pixels, so 3 x 1 blocks of 8 bytes.
        std::vector<uint8_t> in{8, 2};
        const std::vector<uint8_t> blocks = noise(3 * 1 * 8, 30);
        in.insert(in.end(), blocks.begin(), blocks.end());
        write("etc1", "9x3", in);
    }
    for (unsigned mode = 0; mode < 2; ++mode) {
        std::vector<uint8_t> in{uint8_t(mode), 31, 15};
        // The size is 32 x 16 in both modes. Mode 1 has words of 8 x 4 pixels, so 4 x 4 of them;
        // mode 0 has words of 4 x 4 pixels, so 8 x 4.
        const std::vector<uint8_t> words = noise(mode ? 4 * 4 * 8 : 8 * 4 * 8, 40 + mode);
        in.insert(in.end(), words.begin(), words.end());
        write("pvrtc", "mode" + std::to_string(mode), in);
    }
}

void sounds()
{
    using namespace audiotest;
    // Eight samples make four stereo frames and include both ends of the 16-bit range.
    write("wav", "stereo16", simpleWav(pcm16({0, 1000, -1000, 32767, -32768, 5, 7, 9}), 2, 16, 22050));
    write("wav", "mono8", simpleWav(pattern(17), 1, 8, 8000));
    // An unrelated chunk stands before the data, and its odd length of 5 brings in the RIFF rule
    // that chunks start at even offsets.
    write("wav", "extra", makeWav({{"fmt ", fmtBody(1, 1, 11025, 16, 2)}, {"LIST", pattern(5)}, {"data", pattern(10)}}));
    const Bytes mp3 = encodeMp3(toneWav(1152 * 2, 22050));
    // An empty result means the encoder failed. Stopping here keeps a corpus without its MP3 seed
    // from passing as complete.
    if (mp3.empty()) {
        std::fprintf(stderr, "lame failed: no MP3 seed\n");
        std::exit(1);
    }
    write("mp3", "tone", mp3);
}

void containers()
{
    using gametest::Bytes;
    // An image name, the sprite count, then a name and six shorts per sprite, the same shape as
    // the arguments of createSprite. The container form puts a version short before this body; the
    // headerless form is the body alone.
    auto sheetBody = [](const char* image) {
        return Bytes().utf(image).i16(2).utf("a").i16(0).i16(2).i16(10).i16(12).i16(3).i16(4)
            .utf("b").i16(10).i16(20).i16(30).i16(40).i16(-5).i16(6);
    };
    const Bytes sheet = Bytes::container(Bytes().chunk("SPRT", Bytes().i16(1).raw(sheetBody("a.png"))));
    write("sprite_sheet", "container", sheet);
    write("sprite_sheet", "headerless", sheetBody("a.png"));
    // The container target takes its first byte as the mode: 0 here selects the unsigned size
    // check, and the 1 before the text file below selects the signed one.
    write("container", "sheet", Bytes().u8(0).raw(sheet));

    auto part = [](const char* name, int x, int y) { return Bytes().utf(name).i16(x).i16(y); };
    const Bytes v1 = Bytes().i16(1).i16(1).utf("C").i16(2).raw(part("S1", 0, 0)).raw(part("S2", 30, -15));
    // Version 2 follows the first counted list of parts with a second one, here holding only "X".
    const Bytes v2 = Bytes().i16(2).i16(1).utf("D").i16(1).raw(part("S1", 0, 0)).i16(1).raw(part("X", 1, 2));
    // The "SPRT" chunk between the two makes a reader looking for "COMP" pass over a foreign chunk
    // to find the second.
    const Bytes compo = Bytes::container(Bytes().chunk("COMP", v1).chunk("SPRT", Bytes().i16(1)).chunk("COMP", v2));
    write("compo_set", "v1v2", compo);
    write("container", "compo", Bytes().u8(0).raw(compo));

    auto fontBody = [](const char* image) {
        return Bytes().utf(image).i16(3).i16(2).i16(2).i16('A').i16(0).i16(0).i16(8).i16(10).i16(8)
            .u8(0xAC).u8(0x00).i16(8).i16(0).i16(8).i16(12).i16(9);
    };
    const Bytes font = Bytes::container(Bytes().chunk("FONT", Bytes().i16(1).raw(fontBody("a.png"))));
    write("bitmap_font", "container", font);
    write("bitmap_font", "headerless", fontBody("a.png"));

    const gametest::Strings codes{"en", "fr"}, ids{"HELLO", "BYE"};
    // The outer list runs parallel to codes and the inner ones to ids: texts[1][0] is the "fr"
    // text of "HELLO".
    const std::vector<gametest::Strings> texts{{"Hello", "Bye"}, {"Bonjour", "Au revoir"}};
    const Bytes textFile = gametest::textContainer(codes, ids, texts);
    write("text_group_set", "container", textFile);
    write("text_group_set", "headerless", gametest::headerless(codes, ids, texts));
    write("container", "text", Bytes().u8(1).raw(textFile));
}

void texts()
{
    write("lua_text", "level", std::string(
        "name = \"level 1\"\nsize = {w = 640, h = 480}\nobjects = {\n  {type = \"box\", x = 1.5, y = -2, "
        "angle = 0.25},\n  {type = \"ball\", r = 3, tags = {\"a\", \"b\"}, [3] = true},\n}\n"));
    // Covers what the level seed lacks: escapes in a string, fractional and negative keys, single
    // quotes and an empty table three levels down.
    write("lua_text", "save", std::string("score = 1200\nunlocked = {true, false, true}\nplayer = \"A\\nB\\\"C\"\n"
                                          "t = {[1.5] = 1, [-2] = 'x', nested = {deep = {deeper = {}}}}\n"));
    write("effect", "basic", std::string(
        "#include \"common.fx\"\nSORT = NONE;\nPRIORITY = 2;\ntechnique Default\n{\n  pass P0\n  {\n"
        "    VertexShader = \"basic.vsh\";\n    PixelShader = \"basic.psh\";\n    CULLMODE = NONE;\n  }\n}\n"));
    // The members a, b, s and o are the names the JSON target asks for, and the nested "o" objects
    // lead its walk to the second level.
    write("json", "object", std::string(
        "{\"a\": 1.5, \"b\": true, \"s\": \"text\\u00e9\", \"o\": {\"a\": -3, \"o\": {\"s\": \"x\"}},"
        " \"list\": [1, \"two\", false, null, {\"a\": 2}, [3, 4]]}"));
    write("json", "array", std::string("[{\"A\":1},{\"b\":false,\"S\":\"y\"},2e10,-0.5]"));
    // The newline separates the base from the reference, as the URI target splits its input.
    write("uri", "http", std::string("http://user@example.org:8080/a/b/../c?x=1#frag\n../d/./e?y"));
    write("uri", "opaque", std::string("file:notes.txt\n//host/path"));
    write("uri", "relative", std::string("/a/b/c/\n/a/b/c/d/e"));
    write("path", "joined", std::string("levels/world1/\n../shared/./tiles.png"));
    // With no newline the path target parses this as one path, where "joined" above gives it a
    // base and a relative path.
    write("path", "drive", std::string("c:/games/tumble/./data/../save.dat"));
}

void ciphers()
{
    // Content enciphered as the cipher tool does it: one short, one of whole blocks.
    util::AES aes(util::CipherKeys::contentKey());
    // Padding adds 1 to 16 bytes: 5 bytes become 16, and 32 become 48 because whole blocks gain a
    // full block of padding.
    for (size_t n : {5, 32}) {
        std::vector<unsigned char> out;
        aes.encrypt(noise(n, unsigned(n)), out);
        write("decipher", "plain" + std::to_string(n), out);
    }
    // Raw noise, not ciphertext: 20 bytes are no whole number of 16-byte blocks.
    write("decipher", "odd", noise(20, 8));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS_FOLDER\n");
        return 2;
    }
    // Must come before the builders, since write reads it. They share nothing else, so their order
    // only decides which seeds exist if one of them exits early.
    g_root = argv[1];
    images();
    decoders();
    sounds();
    containers();
    texts();
    ciphers();
    return 0;
}
