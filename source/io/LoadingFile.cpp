/*
 * Attaches file notes to an exception on its way up and turns them into report text at the end.
 * The notes live in the exception itself, so these functions share no state.
 */
#include "io/LoadingFile.h"
#include "io/PathName.h"
#include "io/detail.h"

namespace io
{

void LoadingFile::name(lang::Exception& e, const std::string& file, const std::string& detail)
{
    if (file.empty())
        return;
    // A loader inside this one named the failure first: the file of the
    // outer one is what the player knows.
    if (e.loadingFile().file == file && detail.empty())
        return;
    // Replaces the whole note, so the inner loader's file and detail both give way to the outer
    // ones.
    e.setLoadingFile({file, detail});
}

void LoadingFile::leftOut(lang::Exception& e, const std::string& file, const std::string& message)
{
    if (!file.empty())
        e.setLeftOutFile({file, message});
}

std::string LoadingFile::describe(const lang::Exception& e)
{
    std::string said;
    // A note without a file adds nothing, and the line break goes in only when an earlier note was
    // written.
    const auto add = [&said](const char* heading, const lang::Throwable::FileNote& note) {
        if (note.file.empty())
            return;
        if (!said.empty())
            said += "\n";
        said += heading + note.file;
        if (!note.detail.empty())
            said += "\n" + note.detail;
    };
    add("File being loaded: ", e.loadingFile());
    add("Not loaded before this: ", e.leftOutFile());
    return said;
}

std::string LoadingFile::bundleFile(const std::string& path)
{
    try {
        return PathName(detail::bundlePath(), path).path;
    } catch (const lang::Exception&) {
        return path;
    }
}

} // namespace io
