/*
 * Feeds effect texts and small shader files to EffectParser and compares tokens, line numbers,
 * builder calls, pre-processed sources and exception messages with literal expectations. An effect
 * text goes through textOf and tokenize into parse, and a recording builder stands where the GL
 * objects would be made, so no GL context is needed. Shader names inside the effects are looked up
 * on disk under the global bundle path, which the fixture points at a temporary folder. A test
 * must therefore write its shader files before it parses. The tokenizer tests touch no files and
 * run without the fixture.
 */
#include "gr/EffectParser.h"
#include "gr/GraphicsException.h"
#include "io/IOException.h"
#include "io/detail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using gr::EffectParser;

namespace
{

// The closing zero is part of the text: the tokenizer stops at the first zero it meets, so a zero
// inside s hides whatever follows it.
EffectParser::Text textOf(const std::string& s)
{
    EffectParser::Text text(s.begin(), s.end());
    text.push_back(0);
    return text;
}

// Drops the final element, which must be the closing zero. The text must not be empty, since end()
// - 1 would then be out of range; zeros further in are kept.
std::string stringOf(const EffectParser::Text& text)
{
    return std::string(text.begin(), text.end() - 1);
}

// "a\nb" becomes "a\r\nb". The number of '\n' stays the same, so a case must report the same line
// numbers in both forms.
std::string crlf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Writes down every call; shader handles count up from 1.
class RecordingBuilder : public EffectParser::Builder
{
public:
    // One string per call, the kind first and then a space. Tests cut or match on that prefix
    // ("property ", "state "), so changing its wording breaks them.
    std::vector<std::string> calls;
    // The pre-processed sources, by file, in compile order.
    std::vector<std::string> sources;
    // Shared by vertex and pixel shaders, so a handle also tells the compile order: a vertex
    // shader compiled first and a pixel shader second are linked as "link 1,2".
    unsigned next = 1;

    void addProperty(const std::string& key, const std::string& value) override
    {
        calls.push_back("property " + key + "=" + value);
    }
    void setVector(const std::string& name, const math::float4& v) override
    {
        // The four components are folded into their sum, and std::to_string prints six decimals,
        // so a zero vector reads "0.000000". Vectors with equal sums cannot be told apart here.
        calls.push_back("vector " + name + "=" + std::to_string(v.x + v.y + v.z + v.w));
    }
    void addTechnique(const std::string& name) override { calls.push_back("technique " + name); }
    void addPass(const std::string& name) override { calls.push_back("pass " + name); }
    void addPassProperty(const std::string& key, const std::string& value) override
    {
        calls.push_back("state " + key + "=" + value);
    }
    unsigned compileVertexShader(const EffectParser::Text& text, const std::string& path) override
    {
        calls.push_back("vertex " + path);
        // Stored without the closing zero so that it compares directly with a string literal.
        sources.push_back(stringOf(text));
        return next++;
    }
    unsigned compilePixelShader(const EffectParser::Text& text, const std::string& path) override
    {
        calls.push_back("pixel " + path);
        sources.push_back(stringOf(text));
        return next++;
    }
    void endPass(unsigned v, unsigned p) override
    {
        // Records the handles the parser passes in, which shows which of several compiled shaders
        // ended up in the pass.
        calls.push_back("link " + std::to_string(v) + "," + std::to_string(p));
    }
};

// A bundle root in a fresh temporary folder, restored afterwards.
class EffectParserTest : public ::testing::Test
{
protected:
    std::string m_root;
    // The bundle path is global state that outlives the fixture, so the former value is kept here
    // for TearDown.
    std::string m_savedBundle;

    void SetUp() override
    {
        // mkdtemp overwrites the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tumble-fx-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        // mkdir makes a single level, so fx has to exist before fx/sub.
        mkdir((m_root + "/fx").c_str(), 0755);
        mkdir((m_root + "/fx/sub").c_str(), 0755);
        // Must be read before setBundlePath, or TearDown would restore the temporary folder.
        m_savedBundle = io::detail::bundlePath();
        io::detail::setBundlePath(m_root);
        // Stock shaders for tests that need a pass to compile but do not care what is in it.
        write("fx/a.vert", "void main() {}\n");
        write("fx/a.frag", "void main() {}\n");
    }

    void TearDown() override
    {
        // The path is restored before the folder goes, so it never names a deleted folder.
        io::detail::setBundlePath(m_savedBundle);
        std::filesystem::remove_all(m_root);
    }

    void write(const std::string& name, const std::string& content)
    {
        // Binary mode keeps "\r\n" and zero bytes as given. Opening truncates, so writing a name
        // again replaces the earlier content.
        std::ofstream out(m_root + "/" + name, std::ios::binary);
        out << content;
    }

    // Tokenizes and parses the text as the effect fx/test.fx.
    void parse(const std::string& source, RecordingBuilder& builder)
    {
        // Parallel lists: lines[i] is the line on which tokens[i] stands, and parse takes its
        // error line numbers from there.
        std::vector<std::string> tokens;
        std::vector<int> lines;
        EffectParser::tokenize(textOf(source), tokens, lines);
        // No test creates fx/test.fx. The name serves to give the folder, fx, against which shader
        // names are resolved.
        EffectParser::parse("fx/test.fx", tokens, lines, builder);
    }

    // The message of the exception parse throws, or "" when it throws none.
    std::string parseError(const std::string& source)
    {
        // Calls made before the error are recorded in this local builder and dropped. Exceptions
        // of types unrelated to GraphicsException pass through and fail the test.
        RecordingBuilder builder;
        try {
            parse(source, builder);
        } catch (const gr::GraphicsException& e) {
            return e.what();
        }
        return "";
    }

    // The directives are put in front of the file's text, one to a line, in the order given.
    std::string preProcess(const std::string& name, const std::vector<std::string>& directives = {})
    {
        EffectParser::Text text;
        EffectParser::loadAndPreProcess(name, directives, text);
        return stringOf(text);
    }

    std::string preProcessError(const std::string& name)
    {
        // Catches the general lang::Exception, so a caller learns the message but not the type;
        // where the type matters the tests use EXPECT_THROW instead.
        try {
            preProcess(name);
        } catch (const lang::Exception& e) {
            return e.what();
        }
        return "";
    }
};

} // namespace

TEST(EffectTokenizer, SeparatorsPunctuationAndLines)
{
    // Mixes a tab, a blank line and punctuation with no space around it, so that splitting cannot
    // rest on blanks alone.
    const std::string source = "priority=3;\n#define\tX\n\ntechnique T{pass P {\n}}";
    for (const std::string& s : {source, crlf(source)}) {
        std::vector<std::string> tokens;
        std::vector<int> lines;
        EffectParser::tokenize(textOf(s), tokens, lines);
        // '#' is a token of its own, so "#define" gives two. Carriage returns yield no tokens in
        // the second round.
        const std::vector<std::string> expectedTokens{"priority", "=", "3", ";", "#", "define", "X", "technique",
            "T", "{", "pass", "P", "{", "}", "}"};
        const std::vector<int> expectedLines{1, 1, 1, 1, 2, 2, 2, 4, 4, 4, 4, 4, 4, 5, 5};
        EXPECT_EQ(tokens, expectedTokens);
        EXPECT_EQ(lines, expectedLines);
    }
}

TEST(EffectTokenizer, QuotesAreOrdinaryAndZeroEndsTheText)
{
    std::string source = "VertexShader = \"a.vert\";";
    // Appended as a char, which lengthens the string by one; the literal "\0" would append
    // nothing.
    source += '\0';
    source += "hidden";
    std::vector<std::string> tokens;
    std::vector<int> lines;
    EffectParser::tokenize(textOf(source), tokens, lines);
    // The quotes stay inside the token and the dot does not split it. "hidden" is absent because
    // it lies behind the zero.
    EXPECT_EQ(tokens, (std::vector<std::string>{"VertexShader", "=", "\"a.vert\"", ";"}));

    // Cleared so that the emptiness check does not depend on tokenize emptying its output itself.
    tokens.clear();
    EffectParser::tokenize(textOf(" \t\r\n  "), tokens, lines);
    EXPECT_TRUE(tokens.empty());
}

TEST_F(EffectParserTest, MalformedInputsGiveTheirMessageAndLine)
{
    const std::string pass = "technique T {\npass P {\n";
    struct Case
    {
        std::string source;
        std::string message;
    };
    const Case cases[] = {
        {"#", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
        {"\n\n#define", "Line 3: Unexpected EOF while parsing pre-prosessor directive"},
        {"#ifdef", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
        {"\n#include x", "Line 2: Unsupported pre-prosessor directive include"},
        {"technique {\n}", "Line 1: Malformed or missing name '{' for 'technique'"},
        {"\ntechnique T", "Line 2: Unexpected EOF while parsing 'technique'"},
        {"technique T x\n{", "Line 1: Expected '{' instead of: x"},
        {"priority = 1;\n}", "Line 2: Unexpected '}' encountered"},
        {"priority = 3", "Line 1: Unexpected EOF while parsing property"},
        {"= = 3 ;", "Line 1: Malformed name '=' for property!"},
        {"priority : 3 ;", "Line 1: Malformed property! Expecting '=' instead of :"},
        {"priority = ; ;", "Line 1: Malformed value ';' for property!"},
        {"priority\n=\n3\nx", "Line 1: Malformed property! Expecting ';' instead of x"},
        {"#define A B\nx = 1;", "Line 1: Malformed property! Expecting '=' instead of x"},
        {"technique T {\n  foo", "Line 2: Unexpected token 'foo', expecting 'pass'"},
        {"technique T {\npass {\n}", "Line 2: Malformed or missing name '{' for 'pass'"},
        {"technique T {\n\npass P", "Line 3: Unexpected EOF while parsing 'pass'"},
        {"technique T {\npass P =", "Line 2: Expected '{' instead of: ="},
        {pass + "EnableBlending = TRUE", "Line 3: Unexpected EOF while parsing pass property"},
        {pass + "EnableBlending TRUE ; x", "Line 3: Malformed property! Expecting '=' instead of TRUE"},
        {pass + "\n}", "Line 4: Pass missing vertex shader!"},
        {pass + "VertexShader = a.vert;\n}", "Line 4: Pass missing pixel shader!"},
        {pass + "PixelShader = a.frag;\n}", "Line 4: Pass missing vertex shader!"},
        {pass + "VertexShader = a.vert;\nPixelShader = a.frag;\n}", "Unexpected EOF while parsing file"},
        {"technique T {", "Unexpected EOF while parsing file"},
        {pass, "Unexpected EOF while parsing file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseError(c.source), c.message) << c.source;
        // A carriage return counted as a line end of its own would double the line numbers and
        // show up here.
        EXPECT_EQ(parseError(crlf(c.source)), c.message) << "CRLF: " << c.source;
    }
}

TEST_F(EffectParserTest, EmptyOrBlankTextsGiveNothing)
{
    // Through textOf the empty source becomes a text of one zero, the shortest input tokenize gets
    // here.
    for (const char* source : {"", "   \r\n\t\n"}) {
        RecordingBuilder builder;
        parse(source, builder);
        EXPECT_TRUE(builder.calls.empty());
    }
}

TEST_F(EffectParserTest, WorkedExampleBuildsInFileOrder)
{
    write("fx/sprite.vert", "attribute vec4 DT_POSITION;\n");
    write("fx/sprite.frag", "void main() {}\n");
    const std::string source = "priority = 3;\n#define USE_TINT\ntechnique Default {\npass P0 {\n"
                               "VertexShader = sprite.vert;\nPixelShader = sprite.frag;\n"
                               "EnableBlending = TRUE;\nBlendFuncSrc = SRC_ALPHA;\n"
                               "BlendFuncDst = ONE_MINUS_SRC_ALPHA;\n}\n}\n";
    RecordingBuilder builder;
    parse(source, builder);
    // Shaders compile where their key stands, and the link comes last, after the states. The
    // #define makes no call and shows up in the sources alone.
    const std::vector<std::string> expected{"property priority=3", "technique Default", "pass P0",
        "vertex fx/sprite.vert", "pixel fx/sprite.frag", "state EnableBlending=TRUE", "state BlendFuncSrc=SRC_ALPHA",
        "state BlendFuncDst=ONE_MINUS_SRC_ALPHA", "link 1,2"};
    EXPECT_EQ(builder.calls, expected);
    ASSERT_EQ(builder.sources.size(), 2u);
    // The directive heads the source on a line of its own, and "priority" from the effect leaves
    // no trace in it.
    EXPECT_EQ(builder.sources[0], "#define USE_TINT\nattribute vec4 DT_POSITION;\n");
    EXPECT_EQ(builder.sources[1], "#define USE_TINT\nvoid main() {}\n");
}

TEST_F(EffectParserTest, ASecondShaderKeyReplacesTheFirstHandle)
{
    RecordingBuilder builder;
    parse("technique T { pass P { VertexShader = a.vert; VertexShader = a.vert; PixelShader = a.frag; } }",
        builder);
    // The vertex shader is compiled twice, as handles 1 and 2, and the pixel shader gets 3. The
    // link uses the later vertex handle.
    EXPECT_EQ(builder.calls.back(), "link 2,3");
}

TEST_F(EffectParserTest, ConditionalBlocks)
{
    struct Case
    {
        const char* source;
        std::vector<std::string> properties;
    };
    const Case cases[] = {
        {"#ifdef A a = 1; #else b = 2; #endif c = 3;", {"b", "c"}},
        {"#define A #ifdef A a = 1; #else b = 2; #endif c = 3;", {"a", "c"}},
        {"#pragma A #ifdef A a = 1; #endif", {"a"}},
        {"#version A #ifdef A a = 1; #endif", {}},
        {"#version 120 #ifdef 120 a = 1; #endif b = 2;", {"b"}},
        // A nested block inside a skipped one is skipped whole, its else included.
        {"#ifdef A #ifdef B a = 1; #else b = 2; #endif c = 3; #else d = 4; #endif e = 5;", {"d", "e"}},
        {"#define A #ifdef A #ifdef B a = 1; #else b = 2; #endif c = 3; #else d = 4; #endif e = 5;",
            {"b", "c", "e"}},
        {"#endif a = 1;", {"a"}},
        // A skip that reaches the end of the tokens just ends the text.
        {"a = 1; #ifdef A b = 2;", {"a"}},
    };
    for (const auto& c : cases) {
        RecordingBuilder builder;
        parse(c.source, builder);
        std::vector<std::string> keys;
        // "property " is 9 characters long. In "property a=1" the '=' is at position 10, so one
        // character from position 9 is taken: "a". This relies on the cases producing nothing but
        // property calls.
        for (const auto& call : builder.calls)
            keys.push_back(call.substr(9, call.find('=') - 9));
        EXPECT_EQ(keys, c.properties) << c.source;
    }
}

TEST_F(EffectParserTest, SkipAtEndInsideTechniqueIsAnEofError)
{
    // The skip swallows both closing braces along with the pass, so the technique is still open
    // when the tokens run out.
    EXPECT_EQ(parseError("technique T { #ifdef X pass P { } }"), "Unexpected EOF while parsing file");
}

TEST_F(EffectParserTest, MoveUvDirectiveSetsTheOffset)
{
    RecordingBuilder builder;
    parse("#define ENABLE_MOVEUV", builder);
    // The whole call list is compared: the directive sets the vector at the top level, with no
    // technique present, and makes no other call.
    EXPECT_EQ(builder.calls, std::vector<std::string>{"vector TEX0_OFFSET=0.000000"});
}

TEST_F(EffectParserTest, DirectivesReachOnlyTheShadersOfTheirScope)
{
    const std::string source = "#define TOP\n"
                               "technique T1 {\n"
                               "  pass P1 {\n"
                               "    VertexShader = a.vert;\n"
                               "    #define IN_PASS\n"
                               "    PixelShader = a.frag;\n"
                               "    #ifdef IN_PASS x = 1; #endif\n"
                               "  }\n"
                               "  #define IN_TECH\n"
                               "  pass P2 {\n"
                               "    #ifdef IN_PASS y = 1; #endif\n"
                               "    #ifdef IN_TECH z = 1; #endif\n"
                               "    VertexShader = a.vert; PixelShader = a.frag;\n"
                               "  }\n"
                               "}\n"
                               "technique T2 { pass P3 { VertexShader = a.vert; PixelShader = a.frag; } }\n";
    RecordingBuilder builder;
    parse(source, builder);
    // Two sources per pass, vertex first. IN_PASS stands between the shaders of P1, so just its
    // pixel shader gets it, and it is gone in P2. IN_TECH follows P1 and reaches both shaders of
    // P2, but not T2. TOP is in all six.
    const std::vector<std::string> sources{
        "#define TOP\nvoid main() {}\n",
        "#define TOP\n#define IN_PASS\nvoid main() {}\n",
        "#define TOP\n#define IN_TECH\nvoid main() {}\n",
        "#define TOP\n#define IN_TECH\nvoid main() {}\n",
        "#define TOP\nvoid main() {}\n",
        "#define TOP\nvoid main() {}\n",
    };
    EXPECT_EQ(builder.sources, sources);
    std::vector<std::string> states;
    for (const auto& call : builder.calls)
        if (call.rfind("state ", 0) == 0)
            states.push_back(call);
    // #ifdef follows the same scopes: x is set inside P1, y is skipped because IN_PASS ended with
    // P1, and z is set because IN_TECH still holds in P2.
    EXPECT_EQ(states, (std::vector<std::string>{"state x=1", "state z=1"}));
}

TEST_F(EffectParserTest, ShaderFilesResolveAgainstTheEffectFolder)
{
    write("fx/sub/b.vert", "B\n");
    RecordingBuilder builder;
    parse("technique T { pass P { VertexShader = sub/b.vert; PixelShader = ../fx/a.frag; } }", builder);
    // Entries 0 and 1 are the technique and the pass. The builder gets the joined path with ".."
    // resolved: "fx/" and "../fx/a.frag" give "fx/a.frag".
    EXPECT_EQ(builder.calls[2], "vertex fx/sub/b.vert");
    EXPECT_EQ(builder.calls[3], "pixel fx/a.frag");
    EXPECT_EQ(builder.sources[0], "B\n");
}

TEST_F(EffectParserTest, AMissingShaderSourceIsAnIOException)
{
    RecordingBuilder builder;
    // The file is loaded when its key is read, so this comes before the check at the closing brace
    // for the absent pixel shader.
    EXPECT_THROW(parse("technique T { pass P { VertexShader = none.vert; } }", builder), io::IOException);
}

TEST_F(EffectParserTest, IncludesAreReplacedInPlace)
{
    // Neither this file nor lib.glsl ends in a newline, so the line end after an include in the
    // result comes from the including file.
    write("fx/common.glsl", "float common;");
    write("fx/lib.glsl", "#include \"common.glsl\"\nfloat lib;");
    // From #include to the end of its line everything is replaced, " trailing" too, but "\r\n" is
    // kept. The text in front of it stays. An include behind "//" is expanded like any other.
    write("fx/main.vert", "// head\nvec4 x; #include \"lib.glsl\" trailing\r\n// #include \"other.glsl\"\nend");
    write("fx/other.glsl", "other");
    EXPECT_EQ(preProcess("fx/main.vert", {"#define A", "#version 120"}),
        "#define A\n#version 120\n// head\nvec4 x; float common;\nfloat lib;\r\n// other\nend");
}

TEST_F(EffectParserTest, IncludedIncludesResolveAgainstTheFirstFolder)
{
    write("fx/sub/inner.glsl", "#include \"leaf.glsl\"");
    write("fx/leaf.glsl", "top leaf");
    write("fx/sub/leaf.glsl", "sub leaf");
    // inner.glsl lies in fx/sub, yet its "leaf.glsl" is sought in fx, the folder of the file the
    // pre-processing started from. Both leaf files exist, so the content tells which one was
    // taken.
    write("fx/main.vert", "#include \"sub/inner.glsl\"");
    EXPECT_EQ(preProcess("fx/main.vert"), "top leaf");
}

TEST_F(EffectParserTest, IncludeFailures)
{
    // An include name may occur once in the whole expansion. A plain repeat is refused, as is the
    // same file reached by two routes in via.vert, and so is the starting file itself.
    write("fx/twice.vert", "#include \"x.glsl\"\n#include \"x.glsl\"\n");
    write("fx/x.glsl", "x");
    write("fx/via.vert", "#include \"p.glsl\"\n#include \"q.glsl\"\n");
    write("fx/p.glsl", "#include \"x.glsl\"");
    write("fx/q.glsl", "#include \"x.glsl\"");
    write("fx/self.vert", "#include \"self.vert\"\n");
    write("fx/noquote.vert", "#include x.glsl\n");
    // The name and both its quotes must be on the line of the #include; here the closing quote is
    // on the next one.
    write("fx/noclose.vert", "#include \"x.glsl\n\"");
    write("fx/nextline.vert", "#include\n\"x.glsl\"");
    write("fx/second.vert", "#include \"x.glsl\"\n#include \"y.glsl\r\n");
    write("fx/missing.vert", "#include \"absent.glsl\"");
    struct Case
    {
        const char* file;
        const char* message;
    };
    // The cyclic message gives the starting file by path and the include as written in its
    // directive. In the malformed cases the name is that of the include taken in before, so it is
    // empty until one has been: second.vert gets x.glsl.
    const Case cases[] = {
        {"fx/twice.vert", "File fx/twice.vert contains cyclic dependencies (x.glsl) which are not supported!"},
        {"fx/via.vert", "File fx/via.vert contains cyclic dependencies (x.glsl) which are not supported!"},
        {"fx/self.vert", "File fx/self.vert contains cyclic dependencies (self.vert) which are not supported!"},
        {"fx/noquote.vert", "File : Malformed #include!"},
        {"fx/noclose.vert", "File : Malformed #include!"},
        {"fx/nextline.vert", "File : Malformed #include!"},
        {"fx/second.vert", "File x.glsl: Malformed #include!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preProcessError(c.file), c.message) << c.file;
    EXPECT_THROW(preProcess("fx/missing.vert"), io::IOException);
}

TEST_F(EffectParserTest, LoadFileContentEndsWithOneZero)
{
    // The length is passed because the constructor would otherwise stop at the inner zero.
    write("fx/bytes.bin", std::string("a\0b", 3));
    EffectParser::Text text;
    EffectParser::loadFileContent("fx/bytes.bin", text);
    // The inner zero is kept as data, and one more is added behind the last byte.
    EXPECT_EQ(text, (EffectParser::Text{'a', 0, 'b', 0}));
    EXPECT_THROW(EffectParser::loadFileContent("fx/none.bin", text), io::IOException);
    // A name that climbs out of the bundle root ends in the same exception type as an absent file.
    EXPECT_THROW(EffectParser::loadFileContent("../outside.bin", text), io::IOException);
}

namespace
{

// Fails every fragment compile with a log, as a GL driver does.
class FailingBuilder : public RecordingBuilder
{
public:
    // Set by the test before parse and copied unchanged into the message, so anything else in the
    // final message was added by the parser.
    std::string log;
    // Vertex compiles keep the inherited recording version and succeed, which lets parsing get as
    // far as the pixel shader.
    unsigned compilePixelShader(const EffectParser::Text&, const std::string& path) override
    {
        throw gr::GraphicsException(lang::Format("Failed to compile fragment shader: {0}\n\n{1}", path, log));
    }
};

} // namespace

// The compiler numbers the lines of the whole pre-processed text; a line that
// came from an included file is named in that file, so that damage there is
// not laid at the door of the file that includes it.
TEST_F(EffectParserTest, ACompileLogNamesTheIncludedFilesItsLinesComeFrom)
{
    // One directive line in front: line 1 of the text.
    const std::string effect = "#version 120\ntechnique T { pass P { VertexShader = a.vert; PixelShader = main.frag; } }";
    write("fx/sat.glsl", "// 1\n// 2\n#include \"deep.glsl\"\n// 4\n// 5\nvec3 sat();\n");
    write("fx/deep.glsl", "float deep1;\nfloat deep2;\n");
    write("fx/one.glsl", "float one;");
    // The second include has text before it on its line. That text line belongs to both files and
    // is named as one.glsl's.
    write("fx/main.frag", "#include \"sat.glsl\"\nvoid x; #include \"one.glsl\" trailing\nvoid main() {}\n");
    // The text: 1 the directive, 2-3 sat 1-2, 4-5 deep 1-2, 6-9 sat 3-6 (line
    // 6 is what followed deep's include), 10 the rest of main's line 1, 11
    // one.glsl's line with main's line 2 around it, 12 main 3.
    struct Case
    {
        const char* log;
        std::string said; // empty: the compiler's message alone
    };
    const Case cases[] = {
        {"0:9(9): error: no function with name 'mIx'\n0:9(2): error: `return' with wrong type\n",
         "Line 9 is line 6 of fx/sat.glsl"},
        {"0(3) : error C0000: syntax error\n", "Line 3 is line 2 of fx/sat.glsl"},
        {"ERROR: 0:5: 'deep2' : syntax error\nERROR: 0:11: 'one' : redefinition\n",
         "Line 5 is line 2 of fx/deep.glsl\nLine 11 is line 1 of fx/one.glsl"},
        {"0:12(1): error: in the file itself\n", ""},
        {"0:1(13): error: in the directives\n", ""},
        {"0:99(1): error: beyond the text\nno line at all\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        FailingBuilder builder;
        builder.log = c.log;
        std::string message;
        try {
            parse(effect, builder);
        } catch (const gr::GraphicsException& e) {
            message = e.what();
        }
        std::string log = c.log;
        // Without an explanation the log stays as it is, final newline included. Otherwise that
        // newline is dropped and a blank line separates log and explanation, so logs in these
        // cases must end in a newline.
        const std::string expected = "Failed to compile fragment shader: fx/main.frag\n\n" +
            (c.said.empty() ? log : log.substr(0, log.size() - 1) + "\n\n" + c.said);
        EXPECT_EQ(message, expected);
    }

    // A zero byte in an included file: the compiler sees the text end there.
    write("fx/sat.glsl", std::string("// 1\n\0\0\0\n", 9));
    FailingBuilder builder;
    builder.log = "0:1(13): error: syntax error, unexpected end of file\n";
    std::string message;
    try {
        parse(effect, builder);
    } catch (const gr::GraphicsException& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Failed to compile fragment shader: fx/main.frag\n\n0:1(13): error: syntax error, unexpected "
                       "end of file\n\nA zero byte ends the text on line 2 of fx/sat.glsl");
}

// Shader sources are small: one past the limit fails before it is read.
TEST_F(EffectParserTest, ASourceOverTheLimitIsRefusedNamingIt)
{
    write("fx/huge.vert", "");
    // Extends the empty file to 1048577 bytes without writing them, one more than the limit
    // allows.
    ASSERT_EQ(truncate((m_root + "/fx/huge.vert").c_str(), off_t(EffectParser::MAX_FILE_SIZE) + 1), 0);
    EffectParser::Text text;
    try {
        EffectParser::loadFileContent("fx/huge.vert", text);
        // Reached when nothing was thrown; without it the test would pass in that case.
        ADD_FAILURE() << "read";
    } catch (const io::IOException& e) {
        // The message has the full path under the temporary root, not the name relative to the
        // bundle.
        EXPECT_EQ(std::string(e.what()), m_root + "/fx/huge.vert holds more than 1048576 bytes");
    }
}
