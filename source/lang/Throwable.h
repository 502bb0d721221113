#pragma once

#include "lang/Format.h"

#include <exception>
#include <string>

namespace lang
{

// Root of every exception: a message pattern with its arguments and the text
// expanded once at construction. Made from a message it writes one WARNING
// log event "Created Throwable( \"<text>\" )" with the tag "Throwable";
// default construction and copies log nothing. Subclasses add no fields.
class Throwable : public std::exception
{
public:
    // A content file that the report of a failure names below its message,
    // and a further line about it (either may be empty).
    struct FileNote
    {
        std::string file;
        std::string detail;
    };

    Throwable();
    // Throws lang::FormatException when the message's pattern is malformed.
    explicit Throwable(const Format& message);
    Throwable(const Throwable& other) = default;
    Throwable& operator=(const Throwable& other) = default;
    ~Throwable() override;

    const Format& getMessage() const { return m_message; }
    const char* what() const noexcept override;

    // Set by the frames the failure passes on its way up (io::LoadingFile);
    // copies keep them. The file whose reading failed:
    const FileNote& loadingFile() const { return m_loadingFile; }
    void setLoadingFile(const FileNote& note) { m_loadingFile = note; }
    // A file left out before (its failure logged, the work gone on without
    // it) whose absence this failure comes from, with that failure's message
    // as the detail:
    const FileNote& leftOutFile() const { return m_leftOutFile; }
    void setLeftOutFile(const FileNote& note) { m_leftOutFile = note; }

    // Shows nothing on this platform; callers rely on their own log line.
    static void showExceptionDialog();

private:
    Format m_message;
    std::string m_text;
    FileNote m_loadingFile;
    FileNote m_leftOutFile;
};

} // namespace lang
