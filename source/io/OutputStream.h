#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace io
{

// Base of every byte sink. A plain OutputStream wraps another stream and
// forwards to it, borrowed (by reference) or kept alive (by handle); concrete
// sinks wrap nothing and override both operations.
//
// Contract of every output stream: write takes all count bytes or throws
// io::IOException.
class OutputStream : public lang::Object
{
public:
    // Forwards to stream without owning it; stream must outlive this one.
    OutputStream(OutputStream& stream);
    // Forwards to stream and holds a reference to it.
    explicit OutputStream(lang::Ptr<OutputStream> stream);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    ~OutputStream() override;

    // Without a forwarding target write throws io::IOException and the name
    // is "OutputStream".
    virtual void write(const void* data, int count);
    virtual std::string toString() const;

    // The stream this one forwards to; null when it wraps nothing.
    OutputStream* getEmbeddedStream() const;

protected:
    // Over an empty handle: for concrete streams.
    OutputStream();

private:
    lang::Ptr<OutputStream> m_ownedStream;
    OutputStream* m_embeddedStream;
};

} // namespace io
