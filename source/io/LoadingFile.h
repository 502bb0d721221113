#pragma once

#include "lang/Exception.h"

#include <string>

namespace io
{

// Which content file a failure came from, for the report that finally shows
// it (the start-up alert, the frame's "Error!"): the failure keeps its own
// message, and carries the file with it (lang::Throwable::loadingFile,
// leftOutFile) from the loaders it passed on its way up. Nothing is kept
// between failures. Any thread.
class LoadingFile
{
public:
    // Runs load; a lang::Exception that passes out of it is named as a
    // failure of file (see name) and passed on.
    template <class Load> static auto run(const std::string& file, Load&& load) -> decltype(load())
    {
        try {
            return load();
        } catch (lang::Exception& e) {
            name(e, file);
            throw;
        }
    }

    // Names file as the one whose reading failed with e; detail, when not
    // empty, is a further line to show. An outer loader names its own file;
    // the same file named again keeps the detail it was given first.
    static void name(lang::Exception& e, const std::string& file, const std::string& detail = std::string());

    // Names file as left out before e (its failure, with this message, was
    // logged and the work went on without it), when e comes from its absence.
    static void leftOut(lang::Exception& e, const std::string& file, const std::string& message);

    // What e carries for its report: "File being loaded: {file}" and the
    // detail line, then "Not loaded before this: {file}" and the message of
    // its failure; empty when it carries neither.
    static std::string describe(const lang::Exception& e);

    // The full path of a file under the bundle root, as the reports name it
    // (path itself when it does not join); never throws.
    static std::string bundleFile(const std::string& path);
};

} // namespace io
