/*
 * Reads effect text and turns it into calls on a Builder. tokenize makes the parallel token and
 * line lists, and parse walks them with a Reader, a state machine over the top level, techniques
 * and passes. A shader named in a pass goes through loadAndPreProcess, which puts the directives
 * collected so far in front of the shader file and expands its includes, and then to the Builder
 * for compiling. A SourceMap built along the way holds the origin of each text line, and
 * describeLines uses it to explain a failed compile. Errors in the text are thrown as
 * GraphicsException.
 */
#include "gr/EffectParser.h"

#include "gr/GraphicsException.h"
#include "io/BundleInputStream.h"
#include "io/PathName.h"
#include "io/ReadAll.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gr
{

namespace
{

bool isSeparator(char c)
{
    // Zero is included so that a token ends at the terminator. Slashes, dots and quotes are not,
    // so a relative path stays one token.
    switch (c) {
    case 0:
    case 9:
    case 10:
    case 13:
    case 32:
    case '#':
    case ';':
    case '=':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

bool isPunctuation(char c)
{
    // These separators become tokens of their own; the rest only split.
    return c == '#' || c == ';' || c == '=' || c == '{' || c == '}';
}

// The grammar's states and the scopes of directive lines.
class Reader
{
public:
    // Keeps references to all four arguments, which must outlive the reader.
    Reader(const std::string& path, const std::vector<std::string>& tokens, const std::vector<int>& lines,
        EffectParser::Builder& builder)
        : m_path(path), m_tokens(tokens), m_lines(lines), m_builder(builder), m_count(tokens.size())
    {
        // The file-level scope. It is never popped, so m_scopes.back() is valid in every state.
        m_scopes.emplace_back();
    }

    void run()
    {
        m_i = 0;
        while (m_i < m_count) {
            // Tested before the state, so a directive may stand between constructs at any level.
            // Inside a property a # fails the checks there.
            if (token(m_i) == "#") {
                directive();
                continue;
            }
            switch (m_state) {
            case TOP:
                topLevel();
                break;
            case TECHNIQUE:
                technique();
                break;
            case PASS:
                pass();
                break;
            }
        }
        // The tokens ran out with a technique or pass still open.
        if (m_state != TOP)
            throw GraphicsException(lang::Format("Unexpected EOF while parsing file"));
    }

private:
    enum State
    {
        TOP,
        TECHNIQUE,
        PASS
    };

    const std::string& m_path;
    const std::vector<std::string>& m_tokens;
    const std::vector<int>& m_lines;
    EffectParser::Builder& m_builder;
    const size_t m_count;
    // Stays on the first token of a construct until the construct has been handled, so that line()
    // and the messages refer to its start.
    size_t m_i = 0;
    State m_state = TOP;
    // Directive lines by nesting level, outermost first. Opening a technique or pass adds a level
    // and its closing brace removes it, together with the directives given inside.
    std::vector<std::vector<std::string>> m_scopes;
    // 0 means that the current pass has not named this shader yet.
    unsigned m_vertexShader = 0;
    unsigned m_pixelShader = 0;

    const std::string& token(size_t i) const { return m_tokens[i]; }
    // The line of the construct's first token; lines past the list read as 0.
    int line() const { return m_i < m_lines.size() ? m_lines[m_i] : 0; }
    // Must hold for the furthest token a construct looks at before token() is called, which does
    // no range check itself.
    bool has(size_t offset) const { return m_i + offset < m_count; }

    [[noreturn]] void fail(const char* pattern) const
    {
        // Placeholder {0} is the line in every pattern passed to fail; further arguments start at
        // {1}.
        throw GraphicsException(lang::Format(pattern, line()));
    }
    [[noreturn]] void fail(const char* pattern, const std::string& a1) const
    {
        throw GraphicsException(lang::Format(pattern, line(), a1));
    }
    [[noreturn]] void fail(const char* pattern, const std::string& a1, const std::string& a2) const
    {
        throw GraphicsException(lang::Format(pattern, line(), a1, a2));
    }

    bool defined(const std::string& name) const
    {
        // Searches every open level, so a pass also sees the names of its technique and of the
        // file. The name starts at offset 8, behind "#define " with its space.
        for (const auto& scope : m_scopes)
            for (const auto& directive : scope)
                if (directive.size() >= 8 && directive.compare(8, std::string::npos, name) == 0)
                    return true;
        return false;
    }

    // Skips a conditional block from token `from`; "else" ends it only when allowed.
    void skip(size_t from, bool elseEnds)
    {
        size_t j = from;
        int depth = 0;
        while (j < m_count) {
            const std::string& t = token(j++);
            // An else or endif counts only at depth 0; those of a nested ifdef belong to the
            // skipped text. The # is a token of its own, so the bare words are compared.
            if (depth <= 0 && (t == "endif" || (elseEnds && t == "else")))
                break;
            if (t == "ifdef")
                ++depth;
            else if (t == "endif")
                --depth;
        }
        // Continues behind the closing word, or at the end of the tokens when there was none.
        m_i = j;
    }

    void directive()
    {
        static const char* const EOF_MESSAGE = "Line {0}: Unexpected EOF while parsing pre-prosessor directive";
        if (!has(1))
            fail(EOF_MESSAGE);
        const std::string& word = token(m_i + 1);
        if (word == "define" || word == "pragma" || word == "version") {
            if (!has(2))
                fail(EOF_MESSAGE);
            const std::string& argument = token(m_i + 2);
            // Just one argument token is taken: "#define A" is stored as that line, and parsing
            // goes on with the token behind A.
            m_scopes.back().push_back("#" + word + " " + argument);
            // This argument also acts on the builder at once: the vector is zeroed when the
            // directive is read, before later shaders are compiled.
            if (argument == "ENABLE_MOVEUV")
                m_builder.setVector("TEX0_OFFSET", math::float4(0.f, 0.f, 0.f, 0.f));
            m_i += 3;
        } else if (word == "ifdef") {
            if (!has(2))
                fail(EOF_MESSAGE);
            if (defined(token(m_i + 2)))
                m_i += 3;
            else
                skip(m_i + 3, true);
        } else if (word == "else") {
            // skip already consumes the else that ends a block not taken, so an else met here
            // follows a taken one and everything up to its endif is passed over.
            skip(m_i + 2, false);
        } else if (word == "endif") {
            // Open conditionals are not recorded, so there is nothing to close.
            m_i += 2;
        } else {
            fail("Line {0}: Unsupported pre-prosessor directive {1}", word);
        }
    }

    // The shared header of "technique NAME {" and "pass NAME {".
    const std::string& header(const char* eofMessage, const char* nameMessage)
    {
        // Only checks and returns the name. The position stays on the keyword, and the callers
        // step over the three tokens after telling the builder.
        if (!has(2))
            fail(eofMessage);
        const std::string& name = token(m_i + 1);
        if (!EffectParser::isWellFormed(name))
            fail(nameMessage, name);
        if (token(m_i + 2) != "{")
            fail("Line {0}: Expected '{1}' instead of: {2}", "{", token(m_i + 2));
        return name;
    }

    // Checks NAME = VALUE ; at the index.
    void property(const char* eofMessage)
    {
        // The length is checked first because all four tokens are read below. The caller advances
        // by 4.
        if (!has(3))
            fail(eofMessage);
        if (!EffectParser::isWellFormed(token(m_i)))
            fail("Line {0}: Malformed name '{1}' for property!", token(m_i));
        if (token(m_i + 1) != "=")
            fail("Line {0}: Malformed property! Expecting '=' instead of {1}", token(m_i + 1));
        if (!EffectParser::isWellFormed(token(m_i + 2)))
            fail("Line {0}: Malformed value '{1}' for property!", token(m_i + 2));
        if (token(m_i + 3) != ";")
            fail("Line {0}: Malformed property! Expecting ';' instead of {1}", token(m_i + 3));
    }

    void topLevel()
    {
        const std::string& t = token(m_i);
        if (t == "}") {
            fail("Line {0}: Unexpected '{1}' encountered", t);
        } else if (t == "technique") {
            const std::string& name = header("Line {0}: Unexpected EOF while parsing 'technique'",
                "Line {0}: Malformed or missing name '{1}' for 'technique'");
            m_builder.addTechnique(name);
            // Collects the directives inside the technique, which are dropped at its closing
            // brace.
            m_scopes.emplace_back();
            m_i += 3;
            m_state = TECHNIQUE;
        } else {
            property("Line {0}: Unexpected EOF while parsing property");
            m_builder.addProperty(t, token(m_i + 2));
            m_i += 4;
        }
    }

    void technique()
    {
        const std::string& t = token(m_i);
        if (t == "}") {
            m_scopes.pop_back();
            ++m_i;
            m_state = TOP;
        } else if (t == "pass") {
            const std::string& name = header("Line {0}: Unexpected EOF while parsing 'pass'",
                "Line {0}: Malformed or missing name '{1}' for 'pass'");
            m_builder.addPass(name);
            m_scopes.emplace_back();
            m_i += 3;
            m_state = PASS;
        } else {
            fail("Line {0}: Unexpected token '{1}', expecting 'pass'", t);
        }
    }

    void pass()
    {
        const std::string& key = token(m_i);
        if (key == "}") {
            // Both shaders are required before the builder hears of the end of the pass.
            if (!m_vertexShader)
                fail("Line {0}: Pass missing vertex shader!");
            if (!m_pixelShader)
                fail("Line {0}: Pass missing pixel shader!");
            m_builder.endPass(m_vertexShader, m_pixelShader);
            m_scopes.pop_back();
            // Cleared so that the next pass must name its own shaders instead of passing the check
            // with these.
            m_vertexShader = 0;
            m_pixelShader = 0;
            ++m_i;
            m_state = TECHNIQUE;
            return;
        }
        property("Line {0}: Unexpected EOF while parsing pass property");
        const std::string& value = token(m_i + 2);
        if (key == "VertexShader" || key == "PixelShader") {
            // Shader names are relative to the folder of the effect file.
            std::string file = io::PathName(io::PathName(m_path).parent().path, value.c_str()).path;
            std::vector<std::string> directives;
            // File level first, then technique, then pass. Only directives already read are
            // included: a define between the two shader properties reaches the second shader but
            // not the first.
            for (const auto& scope : m_scopes)
                directives.insert(directives.end(), scope.begin(), scope.end());
            EffectParser::Text text;
            EffectParser::SourceMap map;
            EffectParser::loadAndPreProcess(file, directives, text, &map);
            try {
                if (key == "VertexShader")
                    m_vertexShader = m_builder.compileVertexShader(text, file);
                else
                    m_pixelShader = m_builder.compilePixelShader(text, file);
            } catch (const lang::Exception& e) {
                // The compiler counts the lines of the whole text; the files
                // it was made of are named beside its log.
                std::string message = e.getMessage().format();
                const std::string where = EffectParser::describeLines(message, text, map);
                // With nothing to add, the original exception goes on unchanged.
                if (where.empty())
                    throw;
                // The log may end in line feeds; without them exactly one blank line separates it
                // from the explanation.
                while (!message.empty() && message.back() == '\n')
                    message.pop_back();
                throw GraphicsException(lang::Format("{0}\n\n{1}", message, where));
            }
        } else {
            m_builder.addPassProperty(key, value);
        }
        m_i += 4;
    }
};

} // namespace

bool EffectParser::isWellFormed(const std::string& token)
{
    // The first character is enough: a token from tokenize is either a single punctuation
    // character or holds no separator at all.
    return !token.empty() && !isSeparator(token[0]);
}

size_t EffectParser::contentEnd(const Text& text)
{
    // Without a zero byte this is the full size of the text.
    auto zero = std::find(text.begin(), text.end(), 0);
    return static_cast<size_t>(zero - text.begin());
}

void EffectParser::loadFileContent(const std::string& path, Text& text)
{
    io::BundleInputStream in(path);
    const std::vector<unsigned char> bytes = io::readAll(in, MAX_FILE_SIZE);
    text.assign(bytes.begin(), bytes.end());
    // The terminator that tokenize and contentEnd stop at. Callers rely on it being the last
    // element: parseIncludes removes it and loadAndPreProcess leaves it out of the line count.
    text.push_back(0);
}

void EffectParser::loadAndPreProcess(const std::string& path, const std::vector<std::string>& directives,
    Text& text, SourceMap* map)
{
    Text content;
    loadFileContent(path, content);
    text.clear();
    // In front of the content, so that they are in force for the whole file.
    for (const auto& line : directives) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back('\n');
    }
    text.insert(text.end(), content.begin(), content.end());
    if (map) {
        map->files.assign(1, path);
        map->lines.clear();
        // File -1 marks lines that come from no file.
        for (size_t i = 0; i < directives.size(); ++i)
            map->lines.emplace_back(-1, int(i) + 1);
        // One map entry per line of text, which is the line feeds plus one. Two directives before
        // "a\nb" give (-1, 1), (-1, 2), (0, 1), (0, 2).
        const int count = int(std::count(content.begin(), content.end() - 1, '\n')) + 1;
        for (int line = 1; line <= count; ++line)
            map->lines.emplace_back(0, line);
    }
    // Comes after the map is filled, since each include splices its lines into the existing
    // entries.
    parseIncludes(text, path, map);
}

bool EffectParser::findIncludeFilename(const Text& text, std::string& name, size_t& begin, size_t& end)
{
    static const char KEYWORD[] = "#include";
    const size_t keywordLength = sizeof(KEYWORD) - 1;
    const auto first = text.begin();
    const auto last = first + contentEnd(text);
    // A plain text search: an #include in a comment or in a conditional block is found as well.
    auto at = std::search(first, last, KEYWORD, KEYWORD + keywordLength);
    if (at == last)
        return false;
    auto after = at + keywordLength;
    // Both quotes must come before the end of the line, so an unclosed name cannot run into the
    // next line, and a name in angle brackets is refused.
    auto lineEnd = std::find_if(after, last, [](char c) { return c == '\n' || c == '\r'; });
    auto open = std::find(after, lineEnd, '"');
    auto close = open == lineEnd ? lineEnd : std::find(open + 1, lineEnd, '"');
    if (open == lineEnd || close == lineEnd)
        throw GraphicsException(lang::Format("File {0}: Malformed #include!", name));
    name.assign(open + 1, close);
    begin = static_cast<size_t>(at - first);
    // The range leaves out the line break but covers anything behind the closing quote, which is
    // replaced along with the include.
    end = static_cast<size_t>(lineEnd - first);
    return true;
}

void EffectParser::parseIncludes(Text& text, const std::string& path, SourceMap* map)
{
    // For a caller that passes a map not yet filled; loadAndPreProcess has already filled its own.
    if (map && map->lines.empty()) {
        map->files.assign(1, path);
        const int count = int(std::count(text.begin(), text.end() - (text.empty() ? 0 : 1), '\n')) + 1;
        for (int line = 1; line <= count; ++line)
            map->lines.emplace_back(0, line);
    }
    const io::PathName file(path);
    const std::string folder = file.parent().path;
    // Starts with the file's own name, so that including itself is caught.
    std::vector<std::string> used{file.filename()};
    std::string name;
    size_t begin = 0;
    size_t end = 0;
    // Each search starts again from the top, so includes within included text are expanded too.
    while (findIncludeFilename(text, name, begin, end)) {
        // Names are never removed from the list, so a name can be included once per text, whether
        // or not the second time would form a cycle. This also guarantees that the loop ends for
        // files that include each other.
        if (std::find(used.begin(), used.end(), name) != used.end())
            throw GraphicsException(lang::Format(
                "File {0} contains cyclic dependencies ({1}) which are not supported!", path, name));
        used.push_back(name);
        Text included;
        // Nested includes are also resolved against the folder of the outermost file, not of the
        // file that holds them.
        const std::string includedPath = io::PathName(folder, name).path;
        loadFileContent(includedPath, included);
        // Without this the included text's terminator would land in the middle and end the whole
        // text there.
        included.pop_back();
        if (map)
            mapInclude(*map, text, begin, included, includedPath);
        text.erase(text.begin() + begin, text.begin() + end);
        text.insert(text.begin() + begin, included.begin(), included.end());
    }
}

void EffectParser::mapInclude(SourceMap& map, const Text& text, size_t begin, const Text& included,
    const std::string& path)
{
    // The include's line takes the included text's first line; its further
    // lines follow. After a final line feed of the included text comes what
    // stood behind the include on its line.
    const size_t line = size_t(std::count(text.begin(), text.begin() + begin, '\n'));
    if (line >= map.lines.size())
        return;
    const std::pair<int, int> includer = map.lines[line];
    const int file = int(map.files.size());
    map.files.push_back(path);
    const int feeds = int(std::count(included.begin(), included.end(), '\n'));
    std::vector<std::pair<int, int>> lines;
    for (int k = 0; k <= feeds; ++k)
        lines.emplace_back(file, k + 1);
    if (!included.empty() && included.back() == '\n')
        lines.back() = includer;
    map.lines[line] = lines.front();
    map.lines.insert(map.lines.begin() + std::ptrdiff_t(line) + 1, lines.begin() + 1, lines.end());
}

namespace
{

// The line number that a compiler's log line names, or 0: "0:7(9): ...",
// "0(7) : ...", "ERROR: 0:7: ...".
int logLineNumber(const std::string& line)
{
    size_t i = 0;
    for (const char* prefix : {"ERROR: ", "WARNING: "}) {
        const size_t length = std::strlen(prefix);
        if (line.compare(0, length, prefix) == 0)
            i = length;
    }
    const auto digits = [&] {
        const size_t start = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9')
            ++i;
        return i > start;
    };
    // The first number only has to be there; the line is the second. "ERROR: 0:7: x" passes over
    // the prefix, the 0 and the colon and returns 7.
    if (!digits() || i >= line.size() || (line[i] != ':' && line[i] != '('))
        return 0;
    ++i;
    const size_t start = i;
    // Nine digits at most, so that the value fits an int.
    if (!digits() || i - start > 9)
        return 0;
    return std::atoi(line.c_str() + start);
}

} // namespace

std::string EffectParser::describeLines(const std::string& log, const Text& text, const SourceMap& map)
{
    std::string said;
    const auto say = [&](const std::string& sentence) {
        // Several errors on one line would give the same sentence; it is said once.
        if (said.find(sentence) != std::string::npos)
            return;
        if (!said.empty())
            said += "\n";
        said += sentence;
    };
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const int line = logLineNumber(log.substr(start, end - start));
        start = end + 1;
        // Also drops log lines that name no line, for which logLineNumber returned 0.
        if (line < 1 || size_t(line) > map.lines.size())
            continue;
        const std::pair<int, int>& origin = map.lines[size_t(line) - 1];
        // Only lines from included files are explained; 0 is the shader file itself and -1 a
        // directive line.
        if (origin.first > 0)
            say(lang::Format("Line {0} is line {1} of {2}", line, origin.second, map.files[size_t(origin.first)])
                    .format());
    }
    // The compiler takes the text up to a zero byte, or chokes on it.
    const size_t zero = contentEnd(text);
    // The terminator at the very end is no finding, and neither is a text without a zero, where
    // zero equals the size.
    if (zero + 1 < text.size()) {
        const size_t line = size_t(std::count(text.begin(), text.begin() + zero, '\n'));
        if (line < map.lines.size() && map.lines[line].first >= 0) {
            const std::pair<int, int>& origin = map.lines[line];
            say(lang::Format("A zero byte ends the text on line {0} of {1}", origin.second,
                map.files[size_t(origin.first)])
                    .format());
        }
    }
    return said;
}

void EffectParser::tokenize(const Text& text, std::vector<std::string>& tokens, std::vector<int>& lines)
{
    int line = 1;
    const char* p = text.data();
    const char* const last = p + text.size();
    // Stops at the first zero byte or at the end, whichever comes first, so a text without a
    // terminator is handled too.
    while (p < last && *p) {
        char c = *p;
        if (isSeparator(c)) {
            if (isPunctuation(c)) {
                tokens.emplace_back(1, c);
                lines.push_back(line);
            } else if (c == '\n') {
                // Only line feeds count, so a carriage return and line feed pair is one line.
                ++line;
            }
            ++p;
            continue;
        }
        const char* start = p;
        while (p < last && !isSeparator(*p))
            ++p;
        // Each token gets one entry in lines at the same position; "a = b;" adds four to both
        // lists. Neither list is cleared first.
        tokens.emplace_back(start, p);
        lines.push_back(line);
    }
}

void EffectParser::parse(const std::string& path, const std::vector<std::string>& tokens,
    const std::vector<int>& lines, Builder& builder)
{
    // The parsing state lives in this temporary, so nothing carries over from one call to the
    // next.
    Reader(path, tokens, lines, builder).run();
}

} // namespace gr
