#pragma once

#include "lang/Exception.h"

#include <string>
#include <vector>

namespace pack
{

// A fault of a description, or of an input it names: "file:line: text".
class DescriptionError : public lang::Exception
{
public:
    explicit DescriptionError(const std::string& message) : lang::Exception(lang::Format("{0}", message)) {}
    ~DescriptionError() override;
};

// One line of a description split into words. Words are separated by white
// space; a word in double quotes may hold spaces and the escapes \" \\ \n \t;
// '#' outside quotes starts a comment.
class Line
{
public:
    std::string file;
    int number = 0;
    std::vector<std::string> words;

    int size() const { return int(words.size()); }
    // The word at index; a missing one is an error naming what was expected.
    const std::string& word(int index, const char* what) const;
    // The word at index as a decimal integer from min to max.
    int integer(int index, const char* what, int min, int max) const;
    // The word at index when present, else fallback.
    int integer(int index, const char* what, int min, int max, int fallback) const;
    // Refuses words after the first count.
    void expectAtMost(int count) const;

    // Throws DescriptionError "file:line: text".
    [[noreturn]] void error(const std::string& text) const;
};

// A block: the line that starts it (its first word is a block keyword) and the
// lines up to the next block.
class Block
{
public:
    Line head;
    std::vector<Line> lines;
};

// Reads a description file into blocks. Every line that holds words either
// starts a block (its first word is one of keywords) or belongs to the block
// above it; lines before the first block are errors.
std::vector<Block> readDescription(const std::string& path, const std::vector<std::string>& keywords);
// The same over text already in memory; path only names it in errors.
std::vector<Block> parseDescription(const std::string& text, const std::string& path,
    const std::vector<std::string>& keywords);

} // namespace pack
