#pragma once

#include "io/IOException.h"

#include <string>

namespace io
{

// A safe write that did not start because another program kept its folder
// locked for the whole of its wait (io::LockWait). Nothing was written and
// nothing is wrong with the file: the same bytes may be written later.
class FolderBusyException : public IOException
{
public:
    FolderBusyException(const lang::Format& message, const std::string& folder)
        : IOException(message), m_folder(folder)
    {
    }
    FolderBusyException(const FolderBusyException& other) = default;
    FolderBusyException& operator=(const FolderBusyException& other) = default;
    ~FolderBusyException() override;

    // The locked folder, as the writer named it.
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
};

} // namespace io
