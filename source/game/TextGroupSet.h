#pragma once

#include "game/TextGroup.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>
#include <vector>

namespace game
{

class ContainerReader;

// One localisation file of the bundle: its list of locale codes, and the
// texts of the locales loaded so far. Every load reads the file anew, either
// as a container with a "TEXT" chunk or in the older layout without the
// container's magic. A failed load leaves the loaded groups as they were.
class TextGroupSet : public lang::Object
{
public:
    // Keeps the bundle path; reads nothing yet.
    explicit TextGroupSet(const std::string& path);
    ~TextGroupSet() override;

    // Reads the locale codes of the file; each list found replaces the
    // current one.
    void loadLocaleCodes();
    // Loads the texts of one listed locale, or of every locale for "ALL"
    // (then returns the first locale's group). Null when the file holds no
    // texts for the locale; nothing is stored then.
    TextGroup* loadTextGroup(const std::string& locale);
    // Drops one loaded locale, or every locale for "ALL".
    void releaseTextGroup(const std::string& locale);
    // The loaded group of a listed locale.
    TextGroup* getTextGroup(const std::string& locale) const;
    const std::vector<std::string>& getLocales() const { return m_locales; }

    const std::string& getPath() const { return m_path; }

private:
    std::vector<std::string> m_locales;
    std::map<std::string, lang::Ptr<TextGroup>> m_groups;
    std::string m_path;

    // Position of locale in the list, or -1.
    int indexOf(const std::string& locale) const;
    // Reads the texts of the locale at index in the list and stores them.
    TextGroup* loadLocale(int index);
    void readContainerCodes(ContainerReader& file);
    void readHeaderlessCodes(ContainerReader& file);
    lang::Ptr<TextGroup> readContainerGroup(ContainerReader& file, int index) const;
    lang::Ptr<TextGroup> readHeaderlessGroup(ContainerReader& file, int index) const;
};

} // namespace game
