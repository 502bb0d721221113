#pragma once

namespace lua
{

// Receives the entries of a table walk (lua::LuaTable::traverse). Keys are
// either names or non-negative ints; a negative number key arrives as a null
// name. Inner tables arrive between openTable and closeTable.
class LuaTableVisitor
{
public:
    virtual ~LuaTableVisitor() {}

    virtual void visit(const char* key, const char* value) = 0;
    virtual void visit(const char* key, double value) = 0;
    virtual void visit(const char* key, bool value) = 0;
    virtual void visit(const char* key) = 0;
    virtual void visit(int key, const char* value) = 0;
    virtual void visit(int key, double value) = 0;
    virtual void visit(int key, bool value) = 0;
    virtual void visit(int key) = 0;
    virtual void openTable(const char* key) = 0;
    virtual void closeTable() = 0;
    virtual void start() = 0;
    virtual void end() = 0;
};

} // namespace lua
