/*
 * Opens read and write streams by URI through two handler tables keyed by scheme. An open takes
 * the lock, makes sure the built-in handlers are registered, rewrites the URI through the links
 * until it names a scheme other than vfs, and passes the result to that scheme's handler. Links
 * and handlers live in one lazily built state, so a change made by one call is seen by the next
 * open.
 */
#include "io/VFS.h"

#include "io/AppDataInputStream.h"
#include "io/AppDataOutputStream.h"
#include "io/BundleInputStream.h"
#include "io/FileInputStream.h"
#include "io/FileOutputStream.h"
#include "io/IOException.h"
#include "lang/Mutex.h"
#include "lang/String.h"

#include <map>

namespace io
{

namespace
{

struct State
{
    std::map<std::string, VFS::ReadHandler> s_readHandlers;
    std::map<std::string, VFS::WriteHandler> s_writeHandlers;
    std::map<std::string, URI> s_links;
    lang::Mutex s_mutex;
    bool s_initialized = false;
};

// Built on first use, so that opening from another static initialiser works.
State& state()
{
    static State s_state;
    return s_state;
}

// Holds the module lock for one public call; released on every way out.
class Lock : public lang::MutexLock
{
public:
    Lock() : lang::MutexLock(state().s_mutex) {}
};

const std::string& filePath(const URI& uri)
{
    // An opaque URI has an empty path, so its name comes from the scheme-specific part:
    // file:notes.txt gives notes.txt. The reference points into uri and lives no longer than it.
    return uri.isOpaque() ? uri.schemeSpecificPart() : uri.path();
}

InputStream* openFileInputStream(const URI& uri)
{
    return new FileInputStream(filePath(uri));
}

InputStream* openBundleInputStream(const URI& uri)
{
    return new BundleInputStream(uri.path());
}

InputStream* openAppDataInputStream(const URI& uri)
{
    return new AppDataInputStream(uri.path());
}

OutputStream* openFileOutputStream(const URI& uri)
{
    return new FileOutputStream(filePath(uri));
}

OutputStream* openAppDataOutputStream(const URI& uri)
{
    return new AppDataOutputStream(uri.path());
}

// Called with the lock held.
void initialize()
{
    State& s = state();
    if (s.s_initialized)
        return;
    // Set before the calls below, because they call initialize() again and would otherwise recurse
    // without end. They also take the lock again, which works because the mutex is recursive.
    s.s_initialized = true;
    VFS::addSchemeReadHandler("file", openFileInputStream);
    VFS::addSchemeReadHandler("bundle", openBundleInputStream);
    VFS::addSchemeReadHandler("appdata", openAppDataInputStream);
    VFS::addSchemeWriteHandler("file", openFileOutputStream);
    VFS::addSchemeWriteHandler("appdata", openAppDataOutputStream);
}

// Rewrites a vfs or scheme-less URI through the longest linked prefix of its
// path until it names another scheme. Called with the lock held.
URI resolve(const URI& uri)
{
    const std::map<std::string, URI>& links = state().s_links;
    URI current = uri;
    for (int depth = 0;; ++depth) {
        if (!current.scheme().empty() && current.scheme() != "vfs")
            return current;
        // Tested after the scheme, so a chain of exactly 64 links that ends in another scheme
        // still opens; the need for a 65th rewrite throws.
        if (depth >= VFS::MAX_LINK_DEPTH)
            throw IOException(lang::Format("Link cycle while resolving vfs path \"{0}\"", uri.toString()));

        // Candidates: the whole path, then each shorter prefix ending in "/"
        // (so /levels/a/b.lua tries /levels/a/b.lua, /levels/a/, /levels/, /).
        const std::string& path = current.path();
        std::string candidate = path;
        std::map<std::string, URI>::const_iterator link;
        for (;;) {
            if (candidate.empty())
                throw IOException(lang::Format("Unable to resolve vfs path \"{0}\"", current.toString()));
            link = links.find(candidate);
            if (link != links.end())
                break;
            if (candidate.size() == 1)
                throw IOException(lang::Format("Unable to resolve vfs path \"{0}\"", current.toString()));
            // Dropping the last character first steps past a trailing slash: /levels/ becomes
            // /levels and is then cut back to /. Without it the search would find the same slash
            // again and never end.
            candidate.pop_back();
            size_t slash = candidate.rfind('/');
            candidate.erase(slash != std::string::npos ? slash + 1 : 1);
        }
        current = URI(link->second.toString() + path.substr(candidate.size()));
    }
}

} // namespace

lang::Ptr<InputStream> VFS::openRead(const URI& uri)
{
    Lock lock;
    initialize();
    const URI resolved = resolve(uri);
    const std::map<std::string, ReadHandler>& handlers = state().s_readHandlers;
    std::map<std::string, ReadHandler>::const_iterator it = handlers.find(resolved.scheme());
    if (it == handlers.end()) {
        throw IOException(lang::Format("Unsupported read scheme: \"{0}\" while trying to open: \"{1}\"",
                                       resolved.scheme(), resolved.toString()));
    }
    return lang::Ptr<InputStream>(it->second(resolved));
}

lang::Ptr<OutputStream> VFS::openWrite(const URI& uri)
{
    Lock lock;
    initialize();
    const URI resolved = resolve(uri);
    const std::map<std::string, WriteHandler>& handlers = state().s_writeHandlers;
    std::map<std::string, WriteHandler>::const_iterator it = handlers.find(resolved.scheme());
    if (it == handlers.end()) {
        throw IOException(lang::Format("Unsupported write scheme: \"{0}\" while trying to open: \"{1}\"",
                                       resolved.scheme(), resolved.toString()));
    }
    return lang::Ptr<OutputStream>(it->second(resolved));
}

void VFS::link(const URI& target, const std::string& prefix)
{
    Lock lock;
    initialize();
    std::map<std::string, URI>& links = state().s_links;
    // insert() leaves an existing key as it is, so the old link has to go first.
    links.erase(prefix);
    links.insert(std::make_pair(prefix, target));
}

void VFS::addSchemeReadHandler(const std::string& scheme, ReadHandler handler)
{
    Lock lock;
    // The built-in handlers go in first, so that a caller's handler for file, say, replaces the
    // built-in one instead of being overwritten by it later.
    initialize();
    const std::string key = lang::string::tolower(scheme);
    if (handler)
        state().s_readHandlers[key] = handler;
    else
        state().s_readHandlers.erase(key);
}

void VFS::addSchemeWriteHandler(const std::string& scheme, WriteHandler handler)
{
    Lock lock;
    initialize();
    const std::string key = lang::string::tolower(scheme);
    if (handler)
        state().s_writeHandlers[key] = handler;
    else
        state().s_writeHandlers.erase(key);
}

void VFS::load(InputStream&)
{
}

void VFS::save(OutputStream&)
{
}

void VFS::enumerate(const URI&)
{
}

} // namespace io
