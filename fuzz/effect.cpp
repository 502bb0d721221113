// The effect-file parser: the include finder, the tokenizer and the grammar over
// any text, with a builder that accepts everything.

#include "FuzzSupport.h"

#include "gr/EffectParser.h"

#include <string>
#include <vector>

namespace
{

// Every callback drops what it is given, so only the parser's own rules can stop a parse. The two
// compile calls return different nonzero values.
class AcceptingBuilder : public gr::EffectParser::Builder
{
public:
    void addProperty(const std::string&, const std::string&) override {}
    void setVector(const std::string&, const math::float4&) override {}
    void addTechnique(const std::string&) override {}
    void addPass(const std::string&) override {}
    void addPassProperty(const std::string&, const std::string&) override {}
    unsigned compileVertexShader(const gr::EffectParser::Text&, const std::string&) override { return 1; }
    unsigned compilePixelShader(const gr::EffectParser::Text&, const std::string&) override { return 2; }
    void endPass(unsigned, unsigned) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gr::EffectParser::Text text(data, data + size);
    // The added zero counts in text.size(), so an empty input still gives a text of one byte, and
    // 10 bytes of input let end reach 11.
    text.push_back(0);
    fuzz::expectThrowable([&] {
        std::string name;
        size_t begin = 0, end = 0;
        gr::EffectParser::findIncludeFilename(text, name, begin, end);
        if (begin > end || end > text.size())
            __builtin_trap();
    });
    std::vector<std::string> tokens;
    std::vector<int> lines;
    gr::EffectParser::tokenize(text, tokens, lines);
    // parse takes the two vectors side by side, one line number per token. tokenize runs outside
    // expectThrowable, so an exception from it would leave this function.
    if (tokens.size() != lines.size())
        __builtin_trap();
    fuzz::expectThrowable([&] {
        AcceptingBuilder builder;
        gr::EffectParser::parse("fuzz/effect.fx", tokens, lines, builder);
    });
    return 0;
}
