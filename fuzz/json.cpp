// The JSON view over any text: parsing, then every getter on the members and
// elements of the first two levels.

#include "FuzzSupport.h"

#include "util/JSONObject.h"

#include <string>

namespace
{

void visit(const util::JSONObject& node, int depth)
{
    node.getFloat("a", 0);
    node.getInt("a", 0);
    node.getBool("b", false);
    node.getString("s");
    const int n = node.getArraySize();
    for (int i = 0; i < n && i < 64; ++i) {
        node.getStringAt(i);
        node.getIntAt(i);
        node.getFloatAt(i);
        node.getBoolAt(i);
        if (depth < 2)
            visit(node.getObjectAt(i), depth + 1);
    }
    if (depth < 2)
        visit(node.getObject("o"), depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    util::JSONObject root(text.c_str());
    visit(root, 0);
    // An owning view that takes one of its own members keeps that subtree.
    util::JSONObject copy(std::move(root));
    copy = copy.getObjectAt(0);
    visit(copy, 1);
    return 0;
}
