#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

namespace gr
{

// Base of every resource a rendering context creates: a counted object that knows its
// class and can be locked to reach its data.
class ContextObject : public lang::Object
{
public:
    enum ClassId
    {
        CLASSID_PRIMITIVE = 0,
        CLASSID_SHADER = 1,
        CLASSID_TEXTURE = 2,
        CLASSID_IMAGE = 4,
    };

    enum LockType
    {
        LOCK_READ = 1,
        LOCK_WRITE = 2,
        LOCK_READWRITE = 3,
    };

    // Scope guard: locks on construction, unlocks on destruction, and keeps the object
    // alive in between when handles share it. An object that no handle holds stays with
    // its owner (the guard takes no count on it, so it never deletes it). A lock that
    // throws releases the object again and passes the exception on. Over null it does
    // nothing.
    class Lock
    {
    public:
        Lock(ContextObject* object, LockType type);
        ~Lock();

        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        ContextObject* object() const { return m_object; }

    private:
        ContextObject* m_object;
        lang::Ptr<ContextObject> m_ref;
    };

    explicit ContextObject(ClassId classId) : m_classId(classId) {}
    ~ContextObject() override;

    ClassId classId() const { return m_classId; }

    // The base does nothing.
    virtual void lock(LockType type);
    virtual void unlock();
    virtual int locked() const { return LOCK_READWRITE; }

private:
    ClassId m_classId;
};

} // namespace gr
