#pragma once

struct cJSON;

namespace util
{

// Read-only view of a parsed JSON document. A view made from text owns the
// tree; every view handed out from it (members, elements, copies) only points
// into that tree and must not outlive the owner. Getters never throw: a
// missing member, a null view or a value of another type gives the default.
// Member names are compared without regard to ASCII case.
class JSONObject
{
public:
    // Shared null view, handed out for anything that is not there.
    static const JSONObject nullObject;

    JSONObject();
    // Parses text; the view is null when it is not JSON (or text is null).
    explicit JSONObject(const char* text);
    // Non-owning view of a node (null allowed).
    explicit JSONObject(cJSON* node);
    // A copy is a non-owning view of the same node.
    JSONObject(const JSONObject& other);
    // Moving hands the tree over, so an owning view can be returned from a
    // function; the source becomes a null view.
    JSONObject(JSONObject&& other) noexcept;
    // Assigning to an owning view frees its tree first, unless the assigned
    // node lies inside that tree: then that subtree is kept and owned, and
    // the rest is freed.
    JSONObject& operator=(const JSONObject& other);
    JSONObject& operator=(JSONObject&& other) noexcept;
    ~JSONObject();

    bool isNull() const { return m_node == nullptr; }
    // Children of an array or object; 0 for a null view or a scalar.
    int getArraySize() const;

    float getFloat(const char* key, float defaultValue) const;
    // The number truncated toward zero (saturated at the int range).
    int getInt(const char* key, int defaultValue) const;
    bool getBool(const char* key, bool defaultValue) const;
    // The member's text, owned by the tree; null unless it is a string.
    const char* getString(const char* key) const;
    JSONObject getObject(const char* key) const;

    JSONObject getObjectAt(int index) const;
    const char* getStringAt(int index) const;
    int getIntAt(int index) const;
    float getFloatAt(int index) const;
    bool getBoolAt(int index) const;

private:
    bool m_owned;
    cJSON* m_node;

    cJSON* member(const char* key) const;
    cJSON* element(int index) const;
    void assign(cJSON* node, bool owned);
};

} // namespace util
