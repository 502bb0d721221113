#pragma once

#include "lang/Object.h"

namespace audio
{

// The read position of one playing instance of a clip: a byte offset within
// the current clip or, for a composite clip, within its current part.
class AudioClipCursor : public lang::Object
{
public:
    AudioClipCursor() : m_bytePosition(0), m_partIndex(0) {}

    int bytePosition() const { return m_bytePosition; }
    void setBytePosition(int position) { m_bytePosition = position; }
    void advance(int bytes) { m_bytePosition += bytes; }

    // Only composite clips use the part index.
    int partIndex() const { return m_partIndex; }
    void setPartIndex(int index) { m_partIndex = index; }

    void rewind()
    {
        m_bytePosition = 0;
        m_partIndex = 0;
    }

private:
    int m_bytePosition;
    int m_partIndex;
};

} // namespace audio
