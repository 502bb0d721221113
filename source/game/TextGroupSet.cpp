#include "game/TextGroupSet.h"
#include "game/ContainerReader.h"
#include "io/IOException.h"
#include "lang/Exception.h"

namespace game
{

namespace
{

const char* const ALL = "ALL";
const int32_t TEXT = ContainerReader::tag("TEXT");
const int32_t LDAT = ContainerReader::tag("LDAT");
const int32_t LIDS = ContainerReader::tag("LIDS");
const int32_t TXGP = ContainerReader::tag("TXGP");
// The locale list and the ids: a count (0 or less: none) and the strings. The
// list grows with the strings read, not with the count a file claims.
std::vector<std::string> readStrings(ContainerReader& file, int count)
{
    count = ContainerReader::records(count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(file.data().readUTF());
    return out;
}

// Reads one string per id into a new group; a repeated id keeps its last text.
lang::Ptr<TextGroup> readTexts(ContainerReader& file, const std::vector<std::string>& ids)
{
    lang::Ptr<TextGroup> group = new TextGroup();
    for (const std::string& id : ids)
        group->set(id, file.data().readUTF());
    return group;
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
    ContainerReader file(m_path);
    if (file.readHeader(ContainerReader::SIZE_SIGNED))
        readContainerCodes(file);
    else
        readHeaderlessCodes(file);
}

TextGroup* TextGroupSet::loadTextGroup(const std::string& locale)
{
    if (locale == ALL) {
        // Not through loadTextGroup: a file may list "ALL" itself.
        for (const std::string& code : m_locales)
            loadLocale(indexOf(code));
        if (m_locales.empty())
            return nullptr;
        auto it = m_groups.find(m_locales.front());
        return it == m_groups.end() ? nullptr : it->second.get();
    }
    const int index = indexOf(locale);
    if (index < 0)
        throw lang::Exception(lang::Format(
            "Trying to load TextGroup for language not present in data file. Language: \"{0}\"", locale));
    return loadLocale(index);
}

TextGroup* TextGroupSet::loadLocale(int index)
{
    ContainerReader file(m_path);
    lang::Ptr<TextGroup> group = file.readHeader(ContainerReader::SIZE_SIGNED) ? readContainerGroup(file, index)
                                                                               : readHeaderlessGroup(file, index);
    if (!group)
        return nullptr;
    m_groups[m_locales[size_t(index)]] = group;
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

// The sub-chunks of the first "TEXT" chunk of version 1 run to the end of the
// file, past the chunk's own length.
void TextGroupSet::readContainerCodes(ContainerReader& file)
{
    if (!file.findChunk(TEXT, 1, 1))
        return;
    int32_t tag = 0;
    int32_t length = 0;
    while (file.nextChunk(tag, length)) {
        if (tag == LDAT)
            m_locales = readStrings(file, file.data().readShort());
        else
            file.skip(length);
    }
}

lang::Ptr<TextGroup> TextGroupSet::readContainerGroup(ContainerReader& file, int index) const
{
    if (!file.findChunk(TEXT, 1, 1))
        return nullptr;
    std::vector<std::string> ids;
    int groups = 0;
    int32_t tag = 0;
    int32_t length = 0;
    while (file.nextChunk(tag, length)) {
        if (tag == LIDS) {
            ids = readStrings(file, file.data().readShort());
        } else if (tag == TXGP) {
            if (ids.empty())
                throw io::IOException(lang::Format("Missing LIDS chunk before TXGP chunk in file {0}", m_path));
            if (groups == index)
                return readTexts(file, ids);
            file.skip(length);
            ++groups;
        } else {
            file.skip(length);
        }
    }
    return nullptr;
}

// The older layout: a leading byte, the locale block (its int32 length, an
// int8 count and the codes), the ids, then one int32 offset per locale, each
// counted from its own end to the locale's first text.
void TextGroupSet::readHeaderlessCodes(ContainerReader& file)
{
    file.data().readByte();
    file.data().readInt();
    m_locales = readStrings(file, file.data().readChar());
}

lang::Ptr<TextGroup> TextGroupSet::readHeaderlessGroup(ContainerReader& file, int index) const
{
    file.data().readByte();
    file.skip(file.data().readInt());
    const std::vector<std::string> ids = readStrings(file, file.data().readShort());
    file.skip(4 * index);
    file.skip(file.data().readInt());
    return readTexts(file, ids);
}

} // namespace game
