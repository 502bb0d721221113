#pragma once

#include "io/LockWait.h"

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The saves that another program (another copy of the game) kept from being
// written during play by its lock on the data folder: the newest bytes of
// each file, tried again at later frames and, at the latest, with the wait
// of the saves at the game's end. A save during play never waits for the
// folder: a frame must not stop for seconds. A save that fails for any other
// reason is not kept; a later save of the same file that is written drops
// what was kept for it, and one at the end that is held up takes its place,
// so that older bytes never replace newer ones.
class PendingSaves
{
public:
    using Clock = std::chrono::steady_clock;
    // Writes bytes to the file within wait. Throws io::FolderBusyException
    // when another program kept the folder for the whole wait, and whatever
    // else the write throws when it failed otherwise.
    using Write = std::function<void(const std::string& file, const std::vector<unsigned char>& bytes,
                                     const io::LockWait& wait)>;
    // The folder when another program holds it now, else "": a look that
    // throws nothing, taken before a try, so that a folder held for long
    // costs no failed write (and no exception) a second.
    using Held = std::function<std::string()>;
    // Says that a kept save failed for good.
    using Unsaved = std::function<void(const std::string& file, const std::exception& e)>;

    // How often the kept saves are tried again: each try costs a few system
    // calls, and another copy's own save holds the folder for moments only.
    static constexpr Clock::duration RETRY_INTERVAL = std::chrono::seconds(1);

    PendingSaves(Write write, Held held, Unsaved unsaved);

    PendingSaves(const PendingSaves&) = delete;
    PendingSaves& operator=(const PendingSaves&) = delete;

    // A save during play, at now: written at once when the folder is free
    // (the lock taken without waiting); when another program holds it, kept
    // for later, replacing what was kept for the file, and said once in the
    // log while the file is kept. Other failures pass on from write, and
    // what was kept for the file stays.
    void save(const std::string& file, const std::vector<unsigned char>& bytes, Clock::time_point now);
    // At a frame: once RETRY_INTERVAL has passed since the last try, tries
    // every kept save again without waiting; each one written is logged and
    // dropped, one that fails otherwise goes to unsaved and is dropped.
    void retry(Clock::time_point now);
    // file was written by another way (a save at exit): what was kept for it
    // is older and goes.
    void written(const std::string& file);
    // A save at the end, within wait (which the end's saves share): once
    // written, what was kept for the file goes. When another program held
    // the folder for the whole wait, the bytes take the place of what was
    // kept for the file, for flush to try; the failure passes on only when
    // nothing was kept. Other failures pass on from write, and what was kept
    // for the file stays.
    void saveAtEnd(const std::string& file, const std::vector<unsigned char>& bytes, const io::LockWait& wait);
    // At the end: writes every kept save within wait, which they share; each
    // failure, another program's lock included, goes to unsaved. Nothing is
    // kept afterwards.
    void flush(const io::LockWait& wait);

    bool empty() const { return m_kept.empty(); }
    // The bytes kept for file; null when none are.
    const std::vector<unsigned char>* kept(const std::string& file) const;

private:
    Write m_write;
    Held m_held;
    Unsaved m_unsaved;
    std::map<std::string, std::vector<unsigned char>> m_kept;
    Clock::time_point m_lastTry;

    // Writes without waiting; false when another program holds the folder.
    bool tryWrite(const std::string& file, const std::vector<unsigned char>& bytes, std::string& heldFolder);
};
