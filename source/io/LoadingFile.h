#pragma once

#include "lang/Exception.h"

#include <string>

namespace io
{

// Which content file was being loaded when a failure passed out of its
// loader, for the report that finally shows the failure (the start-up alert):
// the failure keeps its own message, and the report names the file beside it.
// The notes are matched by message text, so a failure that was caught and
// dealt with leaves nothing that a later, different failure would pick up.
// Any thread.
class LoadingFile
{
public:
    // Runs load; a lang::Exception that passes out of it is noted against file
    // and passed on unchanged.
    template <class Load> static auto run(const std::string& file, Load&& load) -> decltype(load())
    {
        try {
            return load();
        } catch (const lang::Exception& e) {
            note(e.getMessage().format(), file);
            throw;
        }
    }

    // Notes that the failure with this message came while file was being
    // loaded; detail, when not empty, is a further line to show. A later note
    // of the same message replaces the earlier one (an outer loader names its
    // own file), and only the latest few are kept.
    static void note(const std::string& message, const std::string& file, const std::string& detail = std::string());

    // What was noted for a failure whose text is, or holds, a noted message:
    // "File being loaded: {file}" and the detail line; empty when nothing was.
    static std::string describe(const std::string& text);

    // Notes a failure that its loader dealt with: file was left out (the
    // failure logged) and the work went on without it, to fail perhaps later
    // for want of it.
    static void noteDropped(const std::string& file, const std::string& message);
    // The files left out since the last clear, each with its failure's
    // message: "Not loaded before this: {file}" and the message on the next
    // line; empty when none was.
    static std::string dropped();

    // The full path of a file under the bundle root, as the notes name it
    // (path itself when it does not join); never throws.
    static std::string bundleFile(const std::string& path);

    // Forgets every note.
    static void clear();
};

} // namespace io
