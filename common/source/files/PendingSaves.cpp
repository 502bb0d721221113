/*
 * Writes each save through the write callback it is given and keeps, by file name, the newest
 * bytes of those that a held folder stopped. During play, save and retry go through tryWrite,
 * which reports a held folder as false and lets other failures through as exceptions. At the end,
 * saveAtEnd and flush call the write directly with the caller's wait, and flush empties the map
 * whatever the outcome.
 */
#include "files/PendingSaves.h"

#include "io/FolderBusyException.h"
#include "lang/log.h"

#include <utility>

PendingSaves::PendingSaves(Write write, Held held, Unsaved unsaved)
    : m_write(std::move(write)), m_held(std::move(held)), m_unsaved(std::move(unsaved))
{
}

bool PendingSaves::tryWrite(const std::string& file, const std::vector<unsigned char>& bytes, std::string& heldFolder)
{
    heldFolder = m_held();
    if (!heldFolder.empty())
        return false;
    try {
        m_write(file, bytes, io::LockWait(Clock::duration::zero()));
        return true;
    } catch (const io::FolderBusyException& e) {
        // Taken between the look and the try.
        heldFolder = e.folder();
        return false;
    }
}

void PendingSaves::save(const std::string& file, const std::vector<unsigned char>& bytes, Clock::time_point now)
{
    std::string heldFolder;
    if (tryWrite(file, bytes, heldFolder)) {
        m_kept.erase(file);
        return;
    }
    // Looked up before the assignment below, which inserts the entry and would make each save seem
    // a repeat.
    const bool first = m_kept.find(file) == m_kept.end();
    m_kept[file] = bytes;
    // With one file kept, each held save restarts the interval: kept at 0 s and saved again at 0.8
    // s, it is retried from 1.8 s. A second file leaves the clock alone.
    if (m_kept.size() == 1)
        m_lastTry = now;
    if (first) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
                       "Saving %s later: another program is writing in %s (another copy of the game?); it will be "
                       "written once the folder is free",
                       file.c_str(), heldFolder.c_str());
    }
}

void PendingSaves::retry(Clock::time_point now)
{
    if (m_kept.empty() || now - m_lastTry < RETRY_INTERVAL)
        return;
    // Set before the tries, so that a return on a held folder also waits a full interval.
    m_lastTry = now;
    std::string heldFolder;
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        try {
            // The folder held for one is held for the others: one look a
            // try while it is.
            if (!tryWrite(it->first, it->second, heldFolder))
                return;
            lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO,
                           "Saved %s, which had waited for the folder", it->first.c_str());
        } catch (const std::exception& e) {
            m_unsaved(it->first, e);
        }
        // Reached after a write and after a reported failure alike; erase gives the next entry, so
        // the loop header does not advance.
        it = m_kept.erase(it);
    }
}

void PendingSaves::written(const std::string& file) { m_kept.erase(file); }

void PendingSaves::saveAtEnd(const std::string& file, const std::vector<unsigned char>& bytes,
                             const io::LockWait& wait)
{
    try {
        m_write(file, bytes, wait);
    } catch (const io::FolderBusyException&) {
        const auto kept = m_kept.find(file);
        if (kept == m_kept.end())
            throw;
        kept->second = bytes;
        return;
    }
    written(file);
}

void PendingSaves::flush(const io::LockWait& wait)
{
    std::map<std::string, std::vector<unsigned char>> kept;
    // Emptied before the first write, so that a failed one is not kept again.
    kept.swap(m_kept);
    for (const auto& [file, bytes] : kept) {
        try {
            m_write(file, bytes, wait);
            lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO,
                           "Saved %s, which had waited for the folder", file.c_str());
        } catch (const std::exception& e) {
            m_unsaved(file, e);
        }
    }
}

const std::vector<unsigned char>* PendingSaves::kept(const std::string& file) const
{
    // The pointer is into the map and dangles once the file's entry is erased.
    const auto found = m_kept.find(file);
    return found == m_kept.end() ? nullptr : &found->second;
}
