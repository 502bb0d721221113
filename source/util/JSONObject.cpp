/*
 * Wraps cJSON trees in values that either own a root or only view a node. Parsing text gives an
 * owner; copies, getObject and getObjectAt give views, which dangle once the owner frees the tree.
 * Lookups go through member and element, which give null for a missing item, and the typed getters
 * turn that null or a wrong type into a fallback value. Lookups can therefore be chained through
 * objects that are not there.
 */
#include "util/JSONObject.h"

#include <cjson/cJSON.h>

#include <cfloat>
#include <limits>

namespace util
{

namespace
{

// The parent of target inside the tree under root, or null when target is not
// a proper descendant of root.
cJSON* findParent(cJSON* root, const cJSON* target)
{
    // Searches depth first and compares addresses, not contents, so equal-looking nodes are not
    // confused.
    for (cJSON* child = root->child; child; child = child->next) {
        if (child == target)
            return root;
        if (cJSON* parent = findParent(child, target))
            return parent;
    }
    return nullptr;
}

// The number narrowed to float; values beyond the float range become the
// infinity of their sign rather than an undefined conversion.
float toFloat(const cJSON* item, float defaultValue)
{
    if (!cJSON_IsNumber(item))
        return defaultValue;
    double value = item->valuedouble;
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

const JSONObject JSONObject::nullObject;

JSONObject::JSONObject() : m_owned(false), m_node(nullptr) {}

// Text that does not parse leaves a null node, which then reads like an empty object.
JSONObject::JSONObject(const char* text) : m_owned(true), m_node(text ? cJSON_Parse(text) : nullptr) {}

JSONObject::JSONObject(cJSON* node) : m_owned(false), m_node(node) {}

// A copy is a view even when other owns its tree, so the owner must outlive it.
JSONObject::JSONObject(const JSONObject& other) : m_owned(false), m_node(other.m_node) {}

JSONObject::JSONObject(JSONObject&& other) noexcept : m_owned(other.m_owned), m_node(other.m_node)
{
    other.m_owned = false;
    other.m_node = nullptr;
}

JSONObject& JSONObject::operator=(const JSONObject& other)
{
    if (this != &other)
        assign(other.m_node, false);
    return *this;
}

JSONObject& JSONObject::operator=(JSONObject&& other) noexcept
{
    if (this != &other) {
        // The source lets go first, so the tree has a single owner when assign takes it over.
        cJSON* node = other.m_node;
        bool owned = other.m_owned;
        other.m_owned = false;
        other.m_node = nullptr;
        assign(node, owned);
    }
    return *this;
}

JSONObject::~JSONObject()
{
    if (m_owned && m_node)
        cJSON_Delete(m_node);
}

// Frees the owned tree unless node lies inside it; in that case the owned argument is ignored and
// ownership stays here.
void JSONObject::assign(cJSON* node, bool owned)
{
    if (m_owned && m_node) {
        // A view of our own root: keep owning it.
        if (node == m_node)
            return;
        // A view into our tree (doc = doc.getObject("x")): keep that subtree.
        if (cJSON* parent = node ? findParent(m_node, node) : nullptr) {
            // Detaching must precede the delete, which would free the subtree as well. With
            // {"x":{"y":1}} assigned its own "x", {"y":1} becomes the owned root and the rest is
            // freed.
            cJSON_DetachItemViaPointer(parent, node);
            cJSON_Delete(m_node);
            m_node = node;
            return;
        }
        cJSON_Delete(m_node);
    }
    m_node = node;
    m_owned = owned;
}

cJSON* JSONObject::member(const char* key) const
{
    if (!m_node || !key)
        return nullptr;
    // This cJSON lookup ignores letter case, so "Name" also finds "name".
    return cJSON_GetObjectItem(m_node, key);
}

cJSON* JSONObject::element(int index) const
{
    if (!m_node || index < 0)
        return nullptr;
    // cJSON walks its linked list from the start, so the cost grows with the index.
    return cJSON_GetArrayItem(m_node, index);
}

int JSONObject::getArraySize() const { return m_node ? cJSON_GetArraySize(m_node) : 0; }

float JSONObject::getFloat(const char* key, float defaultValue) const
{
    return toFloat(member(key), defaultValue);
}

int JSONObject::getInt(const char* key, int defaultValue) const
{
    const cJSON* item = member(key);
    // The fraction is dropped: 2.7 reads as 2.
    return cJSON_IsNumber(item) ? item->valueint : defaultValue;
}

bool JSONObject::getBool(const char* key, bool defaultValue) const
{
    const cJSON* item = member(key);
    // Only the JSON literals count; a number 1 or a string "true" gives the default.
    if (cJSON_IsTrue(item))
        return true;
    if (cJSON_IsFalse(item))
        return false;
    return defaultValue;
}

const char* JSONObject::getString(const char* key) const
{
    const cJSON* item = member(key);
    // The characters belong to the tree and last no longer than it does.
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

JSONObject JSONObject::getObject(const char* key) const { return JSONObject(member(key)); }

JSONObject JSONObject::getObjectAt(int index) const { return JSONObject(element(index)); }

const char* JSONObject::getStringAt(int index) const
{
    const cJSON* item = element(index);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

int JSONObject::getIntAt(int index) const
{
    const cJSON* item = element(index);
    // A 0 may also mean a missing element or one that is not a number.
    return cJSON_IsNumber(item) ? item->valueint : 0;
}

float JSONObject::getFloatAt(int index) const { return toFloat(element(index), 0.0f); }

bool JSONObject::getBoolAt(int index) const { return cJSON_IsTrue(element(index)) != 0; }

} // namespace util
