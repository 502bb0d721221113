#pragma once

#include "math/float4.h"

#include <string>
#include <utility>
#include <vector>

namespace gr
{

// Reads effect files (".fx"): loading with directive lines put in front, textual
// includes, tokenizing and the grammar of properties, techniques, passes and
// pre-processor directives. Back-end neutral: what the grammar describes goes to a
// Builder, which the shader-based back end binds to its effect classes.
//
// Texts are byte vectors whose last byte is a zero; every scan stops at the first zero
// byte, so a zero inside a file ends its text early. Syntax errors are
// gr::GraphicsExceptions with "Line {0}: ..." messages; stream failures are the
// io::IOExceptions of io::BundleInputStream.
class EffectParser
{
public:
    using Text = std::vector<char>;

    // Receives the effect as parse() reads it, in file order. Any exception it throws
    // ends the parse and passes on.
    class Builder
    {
    public:
        virtual ~Builder() = default;
        // A top-level NAME = VALUE; property.
        virtual void addProperty(const std::string& key, const std::string& value) = 0;
        // A vector parameter the directives imply (TEX0_OFFSET for ENABLE_MOVEUV).
        virtual void setVector(const std::string& name, const math::float4& value) = 0;
        // A technique header; it becomes the current technique.
        virtual void addTechnique(const std::string& name) = 0;
        // A pass header inside the current technique; it becomes the current pass.
        virtual void addPass(const std::string& name) = 0;
        // A pass property other than the two shader keys.
        virtual void addPassProperty(const std::string& key, const std::string& value) = 0;
        // Compile a pre-processed source for the current pass and return its non-zero
        // handle; a later one of the same kind in one pass replaces it.
        virtual unsigned compileVertexShader(const Text& text, const std::string& path) = 0;
        virtual unsigned compilePixelShader(const Text& text, const std::string& path) = 0;
        // The closing brace of the current pass, with both handles given.
        virtual void endPass(unsigned vertexShader, unsigned pixelShader) = 0;
    };

    // Where the lines of a pre-processed text come from: entry n - 1 for line n
    // (lines counted by line feeds, from 1) holds the index of its file in
    // files and its line in that file; a directive line put in front has the
    // file index -1.
    struct SourceMap
    {
        std::vector<std::string> files;
        std::vector<std::pair<int, int>> lines;
    };

    // Loads the file, puts each directive line and a line feed in front of it, in
    // order, and resolves its includes; map, when given, receives where each
    // line of the result comes from.
    static void loadAndPreProcess(const std::string& path, const std::vector<std::string>& directives, Text& text,
        SourceMap* map = nullptr);
    // What a compiler's log says of a pre-processed text in terms of its
    // files: "Line {0} is line {1} of {2}" for each line number the log names
    // (as "0:7(9): ...", "0(7) : ..." or "ERROR: 0:7: ...") that lies in an
    // included file, and "A zero byte ends the text on line {0} of {1}" when
    // the text holds one before its end. Empty when there is nothing to say.
    static std::string describeLines(const std::string& log, const Text& text, const SourceMap& map);
    // Appends the tokens of the zero-terminated text and the line (from 1, counting
    // line feeds only) on which each starts.
    static void tokenize(const Text& text, std::vector<std::string>& tokens, std::vector<int>& lines);
    // Runs the grammar over the tokens; path is the effect file, whose folder holds
    // the shader sources.
    static void parse(const std::string& path, const std::vector<std::string>& tokens,
        const std::vector<int>& lines, Builder& builder);
    // The first "#include" of the text: true with its quoted name, the offset of its
    // "#" and the offset of its line end (the nearer of the next line feed and carriage
    // return, or the end of the text); false when there is none. Throws
    // "File {0}: Malformed #include!" when a quote is missing or lies beyond the line
    // end, {0} being the name as it was passed in (the previous include's name).
    static bool findIncludeFilename(const Text& text, std::string& name, size_t& begin, size_t& end);
    // Replaces every include of text, the content of the file at path; names resolve
    // against path's folder. A file name may be included once per text.
    // map, when given, holds where the lines of text come from (all from path
    // when it is empty) and follows the includes.
    static void parseIncludes(Text& text, const std::string& path, SourceMap* map = nullptr);
    // The largest effect or shader source file that is read (1 MiB): the
    // game's own are below 1 KiB.
    static const size_t MAX_FILE_SIZE = size_t(1) << 20;

    // The whole file through io::BundleInputStream, followed by one zero byte;
    // a file larger than MAX_FILE_SIZE throws io::IOException naming it.
    static void loadFileContent(const std::string& path, Text& text);

    // Whether a name or value token is well formed: it does not start with a separator.
    static bool isWellFormed(const std::string& token);

private:
    // Offset of the first zero byte (the end of the text's content).
    static size_t contentEnd(const Text& text);
    // Follows the include at offset begin of text in map: its line and the
    // lines it adds come from the included file at path.
    static void mapInclude(SourceMap& map, const Text& text, size_t begin, const Text& included,
        const std::string& path);
};

} // namespace gr
