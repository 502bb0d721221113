// The "text" block: localised texts from one source file per locale, written as
// a "TEXT" chunk with its "LDAT", "LIDS" and "TXGP" sub-chunks, or as the older
// layout with its offset table. README.md describes both inputs.
#include "Build.h"
#include "ChunkModule.h"

#include "lang/UTFConverter.h"

#include <fstream>
#include <iterator>
#include <map>

namespace pack
{

namespace
{

// The ids and texts of one locale in file order, with the line of each id.
struct Locale
{
    std::string code;
    std::string file;
    std::vector<std::string> ids;
    std::vector<std::string> texts;
    std::vector<int> lines;
};

const int MAX_COUNT = 32767;
// The older layout counts its locales in a signed byte.
const int MAX_HEADERLESS_LOCALES = 127;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimBlanks(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Refuses bytes that are not UTF-8, naming the column of the first.
void checkUTF8(const Line& where, const std::string& text, const char* what)
{
    static const lang::UTFConverter utf8(lang::UTFConverter::ENCODING_UTF8);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        int used = 0;
        int codePoint = 0;
        if (!utf8.decode(p, end, &used, &codePoint))
            where.error(std::string(what) + " is not UTF-8 (byte " + std::to_string(p - text.data() + 1) + ")");
        p += used;
    }
}

// The text after "=", surrounding blanks dropped, with its escapes resolved:
// \n, \t, a doubled backslash, and \s (a space that is kept, for texts that
// start or end with one).
std::string unescape(const Line& where, const std::string& raw)
{
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (++i == raw.size())
            where.error("a backslash ends the line (write \\\\ for a backslash, \\n for a line break)");
        switch (raw[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 's': out += ' '; break;
        default: where.error(std::string("unknown escape \\") + raw[i]);
        }
    }
    return out;
}

// Reads one locale's source file: "id = text" lines, blank lines and "#"
// comments.
void readLocaleFile(Locale& locale)
{
    std::ifstream in(locale.file, std::ios::binary);
    if (!in)
        throw DescriptionError(locale.file + ": cannot open the text file");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw DescriptionError(locale.file + ": cannot read the text file");
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);

    std::map<std::string, int> seen;
    Line line;
    line.file = locale.file;
    size_t start = 0;
    while (start < content.size()) {
        size_t stop = content.find('\n', start);
        if (stop == std::string::npos)
            stop = content.size();
        std::string text = content.substr(start, stop - start);
        start = stop + 1;
        ++line.number;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const std::string trimmed = trimBlanks(text);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos)
            line.error("expected \"id = text\"");
        const std::string id = trimBlanks(trimmed.substr(0, equals));
        if (id.empty())
            line.error("missing id before \"=\"");
        for (char c : id)
            if (isBlank(c))
                line.error("id \"" + id + "\" holds a blank");
        checkUTF8(line, id, "the id");
        if (id.size() > size_t(MAX_COUNT))
            line.error("the id is longer than 32767 bytes");
        const auto earlier = seen.find(id);
        if (earlier != seen.end())
            line.error("\"" + id + "\" is already defined on line " + std::to_string(earlier->second));
        const std::string value = unescape(line, trimBlanks(trimmed.substr(equals + 1)));
        checkUTF8(line, value, "the text");
        if (value.size() > size_t(MAX_COUNT))
            line.error("the text of \"" + id + "\" is " + std::to_string(value.size()) +
                " bytes long; at most 32767 fit");
        if (locale.ids.size() == size_t(MAX_COUNT))
            line.error("more than 32767 ids");
        seen[id] = line.number;
        locale.ids.push_back(id);
        locale.texts.push_back(value);
        locale.lines.push_back(line.number);
    }
}

// Puts other's texts into the order of first's ids; both files must define the
// same ids.
void matchIds(const Locale& first, Locale& other)
{
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < other.ids.size(); ++i)
        at[other.ids[i]] = i;
    std::vector<std::string> texts;
    for (size_t i = 0; i < first.ids.size(); ++i) {
        const auto it = at.find(first.ids[i]);
        if (it == at.end())
            throw DescriptionError(other.file + ": no text for \"" + first.ids[i] + "\" (" + first.file + ":" +
                std::to_string(first.lines[i]) + ")");
        texts.push_back(other.texts[it->second]);
        at.erase(it);
    }
    if (!at.empty()) {
        // The earliest line among the ids the first locale lacks.
        size_t extra = at.begin()->second;
        for (const auto& entry : at)
            if (entry.second < extra)
                extra = entry.second;
        Line line;
        line.file = other.file;
        line.number = other.lines[extra];
        line.error("\"" + other.ids[extra] + "\" is not an id of " + first.file);
    }
    other.ids = first.ids;
    other.texts = texts;
}

std::vector<unsigned char> stringsBytes(const std::vector<std::string>& strings)
{
    ContainerWriter w(false);
    for (const std::string& s : strings)
        w.utf(s);
    return w.bytes();
}

void writeContainer(const std::vector<Locale>& locales, Build& build)
{
    ContainerWriter& w = build.writer();
    build.beginChunk("TEXT", 1);
    w.beginChunk("LDAT");
    w.i16(int(locales.size()));
    for (const Locale& l : locales)
        w.utf(l.code);
    w.endChunk();
    w.beginChunk("LIDS");
    w.i16(int(locales[0].ids.size()));
    for (const std::string& id : locales[0].ids)
        w.utf(id);
    w.endChunk();
    // The k-th "TXGP" holds the texts of the k-th locale.
    for (const Locale& l : locales) {
        w.beginChunk("TXGP");
        for (const std::string& text : l.texts)
            w.utf(text);
        w.endChunk();
    }
    build.endChunk();
}

// A leading byte (unused), the locale block with its length, the ids, one
// offset per locale counted from the end of its own entry, the texts.
void writeHeaderless(const std::vector<Locale>& locales, Build& build)
{
    ContainerWriter& w = build.writer();
    ContainerWriter block(false);
    block.i8(int(locales.size()));
    for (const Locale& l : locales)
        block.utf(l.code);
    w.i8(0);
    w.i32(int32_t(block.bytes().size()));
    w.raw(block.bytes().data(), block.bytes().size());
    w.i16(int(locales[0].ids.size()));
    for (const std::string& id : locales[0].ids)
        w.utf(id);
    std::vector<std::vector<unsigned char>> lists;
    for (const Locale& l : locales)
        lists.push_back(stringsBytes(l.texts));
    int64_t before = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        const int64_t offset = int64_t(4 * (lists.size() - 1 - i)) + before;
        if (offset > 0x7fffffff)
            throw DescriptionError("the texts are too long for the headerless layout's offsets");
        w.i32(int32_t(offset));
        before += int64_t(lists[i].size());
    }
    for (const auto& list : lists)
        w.raw(list.data(), list.size());
}

class TextModule : public ChunkModule
{
public:
    const char* keyword() const override { return "text"; }

    void write(const Block& block, Build& build) override
    {
        block.head.expectAtMost(1);
        std::vector<Locale> locales;
        for (const Line& line : block.lines) {
            if (line.words[0] != "locale")
                line.error("expected \"locale CODE FILE\" in a text block, not \"" + line.words[0] + "\"");
            line.expectAtMost(3);
            Locale locale;
            locale.code = line.word(1, "locale code");
            const std::string& path = line.word(2, "text file");
            if (locale.code == "ALL")
                line.error("\"ALL\" stands for every locale and cannot name one");
            if (locale.code.size() > size_t(MAX_COUNT))
                line.error("the locale code is longer than 32767 bytes");
            for (const Locale& other : locales)
                if (other.code == locale.code)
                    line.error("locale " + locale.code + " is listed twice");
            const int limit = build.headerless() ? MAX_HEADERLESS_LOCALES : MAX_COUNT;
            if (int(locales.size()) == limit)
                line.error("more than " + std::to_string(limit) + " locales");
            locale.file = build.inputPath(line, path);
            readLocaleFile(locale);
            locales.push_back(locale);
        }
        if (locales.empty())
            block.head.error("a text block needs at least one \"locale CODE FILE\" line");
        // A "TXGP" without ids is refused by the reader.
        if (locales[0].ids.empty())
            throw DescriptionError(locales[0].file + ": no \"id = text\" lines");
        for (size_t i = 1; i < locales.size(); ++i)
            matchIds(locales[0], locales[i]);
        if (build.headerless())
            writeHeaderless(locales, build);
        else
            writeContainer(locales, build);
    }
};

} // namespace

std::unique_ptr<ChunkModule> createTextModule() { return std::unique_ptr<ChunkModule>(new TextModule()); }

} // namespace pack
