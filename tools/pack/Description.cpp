/*
 * Turns description text into blocks of word lists that keep their file and line number, and
 * checks single words on behalf of the code that reads them. The text is cut into lines and each
 * line into words; a line with words then either opens a block or joins the last one. Failures are
 * reported as DescriptionError, and those tied to a line go through Line::error().
 */
#include "Description.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pack
{

DescriptionError::~DescriptionError() {}

namespace
{

// Splits one line; quote errors name the line.
std::vector<std::string> splitWords(const Line& where, const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        std::string word;
        // A quoted word may be empty, and it ends at its closing quote, so "a"b gives two words.
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char q = text[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q != '\\') {
                    word += q;
                    continue;
                }
                // A backslash that ends the line leaves closed false, so it is reported as an
                // unterminated word.
                if (i >= text.size())
                    break;
                const char e = text[i++];
                switch (e) {
                case 'n': word += '\n'; break;
                case 't': word += '\t'; break;
                case '"':
                case '\\': word += e; break;
                default: where.error(std::string("unknown escape \\") + e + " in a quoted word");
                }
            }
            if (!closed)
                where.error("unterminated quoted word");
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '#') {
                if (text[i] == '"')
                    where.error("quote inside a word");
                word += text[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

} // namespace

const std::string& Line::word(int index, const char* what) const
{
    if (index >= size())
        error(std::string("missing ") + what);
    return words[size_t(index)];
}

// Checks the range in long long, so that a value too big for int is refused before the cast.
int Line::integer(int index, const char* what, int min, int max) const
{
    const std::string& text = word(index, what);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old value would look like a
    // failure. The end pointer catches trailing text, as in "12x".
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || errno)
        error(std::string(what) + " is not a whole number: " + text);
    if (v < min || v > max)
        error(std::string(what) + " " + text + " is outside " + std::to_string(min) + " to " + std::to_string(max));
    return int(v);
}

int Line::integer(int index, const char* what, int min, int max, int fallback) const
{
    // Only a missing word gives the fallback; one that is present must still be valid.
    return index < size() ? integer(index, what, min, max) : fallback;
}

// count includes the first word: with 2, the line "size 12 14" is refused and "14" is named.
void Line::expectAtMost(int count) const
{
    if (size() > count)
        error("unexpected \"" + words[size_t(count)] + "\" after \"" + words[0] + "\"");
}

void Line::error(const std::string& text) const
{
    throw DescriptionError(file + ":" + std::to_string(number) + ": " + text);
}

std::vector<Block> parseDescription(const std::string& text, const std::string& path,
    const std::vector<std::string>& keywords)
{
    std::vector<Block> blocks;
    std::istringstream in(text);
    std::string content;
    Line line;
    line.file = path;
    while (std::getline(in, content)) {
        // Counted before splitting, and for blank lines too, so that errors name the real line.
        ++line.number;
        line.words = splitWords(line, content);
        if (line.words.empty())
            continue;
        // The first word alone decides, so a block cannot hold a line that starts with a block
        // keyword.
        if (std::find(keywords.begin(), keywords.end(), line.words[0]) != keywords.end()) {
            blocks.push_back(Block());
            blocks.back().head = line;
        } else if (blocks.empty()) {
            std::string known;
            for (const std::string& k : keywords)
                known += (known.empty() ? "" : ", ") + k;
            line.error("\"" + line.words[0] + "\" outside a block (blocks start with " + known + ")");
        } else {
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

std::vector<Block> readDescription(const std::string& path, const std::vector<std::string>& keywords)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DescriptionError(path + ": cannot open the description");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw DescriptionError(path + ": cannot read the description");
    return parseDescription(text, path, keywords);
}

} // namespace pack
