#pragma once

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "io/URI.h"
#include "lang/Ptr.h"

#include <string>

namespace io
{

// Opens streams by URI. A handler per scheme turns a URI into a new stream:
// "file", "bundle" and "appdata" for reading, "file" and "appdata" for
// writing. A URI without a scheme, or with the scheme "vfs", is first
// rewritten through the longest linked prefix of its path, repeatedly, until
// it names another scheme.
//
// - file: opens the scheme-specific part of an opaque URI (file:notes.txt is
//   relative to the working directory), else the path (file:///tmp/x); an
//   authority is ignored.
// - bundle, appdata: open the path under their root, which they never leave.
//
// All operations are static and share one state under one recursive mutex,
// held for the whole call, the handler's file open included.
class VFS
{
public:
    // A handler returns a stream made with new; the caller owns it.
    typedef InputStream* (*ReadHandler)(const URI& uri);
    typedef OutputStream* (*WriteHandler)(const URI& uri);

    // Throws io::IOException "Unable to resolve vfs path \"{0}\"" when a vfs or
    // scheme-less path matches no linked prefix, "Unsupported read scheme:
    // \"{0}\" while trying to open: \"{1}\"" when no handler serves the
    // resolved scheme (compared exactly, so only lower-case schemes match), and
    // the handler's own failures (a missing file) unchanged.
    static lang::Ptr<InputStream> openRead(const URI& uri);
    // As openRead, with "Unsupported write scheme: ...".
    static lang::Ptr<OutputStream> openWrite(const URI& uri);

    // Maps the path prefix (compared exactly, e.g. "/levels/") to target,
    // replacing an earlier link of the same prefix. The query and fragment of
    // a URI resolved through a link are dropped.
    static void link(const URI& target, const std::string& prefix);

    // Store the handler under the lower-cased scheme, replacing an earlier
    // one; a null handler removes the scheme.
    static void addSchemeReadHandler(const std::string& scheme, ReadHandler handler);
    static void addSchemeWriteHandler(const std::string& scheme, WriteHandler handler);

    // Do nothing.
    static void load(InputStream& in);
    static void save(OutputStream& out);
    static void enumerate(const URI& uri);

    // Links are followed at most this many times per open; a longer chain is
    // taken for a cycle and fails with "Link cycle while resolving vfs path
    // \"{0}\"" naming the URI that was opened.
    static const int MAX_LINK_DEPTH = 64;

private:
    VFS() = delete;
};

} // namespace io
