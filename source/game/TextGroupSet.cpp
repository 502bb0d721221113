#include "game/TextGroupSet.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayInputStream.h"
#include "io/DataInputStream.h"
#include "io/IOException.h"
#include "lang/Exception.h"

namespace game
{

namespace
{

const char* const ALL = "ALL";
const int MAGIC = 0x5A513454; // "ZQ4T"

// The whole file in memory; messages of the reads name the file.
struct FileBytes
{
    io::BundleInputStream file;
    io::ByteArrayInputStream bytes;
    io::DataInputStream in;

    explicit FileBytes(const std::string& path) : file(path), bytes(file), in(bytes) {}
};

// Passes over count bytes; a negative count is damage, not a step back.
void skipLength(io::DataInputStream& in, int count)
{
    if (count < 0)
        throw io::IOException(lang::Format("Negative length {1} in {0}.", in.toString(), count));
    in.skip(count);
}

std::vector<std::string> readStrings(io::DataInputStream& in, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(in.readUTF());
    return out;
}

} // namespace

TextGroupSet::TextGroupSet(const std::string& path) : m_path(path) {}

TextGroupSet::~TextGroupSet() {}

int TextGroupSet::indexOf(const std::string& locale) const
{
    for (size_t i = 0; i < m_locales.size(); ++i)
        if (m_locales[i] == locale)
            return int(i);
    return -1;
}

void TextGroupSet::loadLocaleCodes()
{
    FileBytes file(m_path);
    const bool container = file.in.readInt() == MAGIC;
    if (!container)
        file.in.seek(0, io::InputStream::SEEKMODE_START);
    readLocaleCodes(file.in, container);
}

TextGroup* TextGroupSet::loadTextGroup(const std::string& locale)
{
    if (locale == ALL) {
        // A copy: each load reads the file again and may replace the list.
        const std::vector<std::string> codes = m_locales;
        for (const std::string& code : codes)
            loadTextGroup(code);
        if (codes.empty())
            return nullptr;
        auto it = m_groups.find(codes.front());
        return it == m_groups.end() ? nullptr : it->second.get();
    }
    const int index = indexOf(locale);
    if (index < 0)
        throw lang::Exception(lang::Format(
            "Trying to load TextGroup for language not present in data file. Language: \"{0}\"", locale));

    FileBytes file(m_path);
    lang::Ptr<TextGroup> group;
    if (file.in.readInt() == MAGIC) {
        group = readContainerGroup(file.in, index);
    } else {
        file.in.seek(0, io::InputStream::SEEKMODE_START);
        group = readHeaderlessGroup(file.in, index);
    }
    if (!group)
        return nullptr;
    m_groups[locale] = group;
    return group.get();
}

void TextGroupSet::releaseTextGroup(const std::string& locale)
{
    if (locale == ALL) {
        m_groups.clear();
        return;
    }
    if (indexOf(locale) < 0)
        throw lang::Exception(lang::Format(
            "Trying to release TextGroup for language not present in data file. Language: \"{0}\"", locale));
    m_groups.erase(locale);
}

TextGroup* TextGroupSet::getTextGroup(const std::string& locale) const
{
    auto it = m_groups.find(locale);
    if (it != m_groups.end())
        return it->second.get();
    if (indexOf(locale) < 0)
        throw lang::Exception(lang::Format(
            "Trying to get TextGroup for language not present in data file. Language: \"{0}\"", locale));
    throw lang::Exception(
        lang::Format("Trying to get TextGroup for language which is not loaded. Language: \"{0}\"", locale));
}

// The older layout: a leading byte, the locale block (its int32 length, an
// int8 count and the codes), the ids, then one int32 offset per locale, each
// counted from its own end to the locale's first text.
void TextGroupSet::readLocaleCodes(io::DataInputStream& in, bool container)
{
    if (container) {
        // TODO container walk
        throw io::IOException(lang::Format("not yet"));
    }
    in.readByte();
    in.readInt();
    const int count = in.readChar();
    m_locales = readStrings(in, count);
}

lang::Ptr<TextGroup> TextGroupSet::readContainerGroup(io::DataInputStream& in, int index)
{
    (void)in;
    (void)index;
    throw io::IOException(lang::Format("not yet"));
}

lang::Ptr<TextGroup> TextGroupSet::readHeaderlessGroup(io::DataInputStream& in, int index)
{
    in.readByte();
    skipLength(in, in.readInt());
    const std::vector<std::string> ids = readStrings(in, in.readShort());
    skipLength(in, 4 * index);
    skipLength(in, in.readInt());
    lang::Ptr<TextGroup> group = new TextGroup();
    for (const std::string& id : ids)
        group->set(id, in.readUTF());
    return group;
}

} // namespace game
