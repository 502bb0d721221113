/*
 * Reads a list of images on one worker thread and hands each finished reader to whoever asks for
 * its path. start fills the entries and launches the worker, run works through them in order, take
 * waits for an entry's done flag, and finish cancels, joins and clears. One mutex guards the
 * entries and the cancel flag, but decoding runs outside it so that other calls are not held up by
 * a slow image.
 */
#include "img/ImagePrefetch.h"

#include "io/BundleInputStream.h"
#include "io/FileFormat.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace img
{

namespace
{

class Prefetcher
{
public:
    ~Prefetcher() { finish(); }

    void start(const std::vector<std::string>& paths)
    {
        // An earlier worker must be joined first, because assigning to a joinable std::thread
        // terminates the process.
        finish();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
        for (const std::string& path : paths)
            m_entries.push_back({path, nullptr, false});
        m_worker = std::thread([this] { run(); });
    }

    std::unique_ptr<ImageReader> take(const std::string& path)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (Entry& entry : m_entries) {
            if (entry.path != path)
                continue;
            m_done.wait(lock, [&entry] { return entry.done; });
            // The entry stays behind with a null reader. A path listed twice is decoded twice, but
            // only its first entry is ever found here.
            return std::move(entry.reader);
        }
        return nullptr;
    }

    void finish()
    {
        std::thread worker;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancelled = true;
            // The thread is moved out under the lock and joined after its release: run needs the
            // mutex to notice m_cancelled, so joining while holding it would deadlock.
            worker = std::move(m_worker);
        }
        if (worker.joinable())
            worker.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
        m_cancelled = false;
    }

private:
    struct Entry
    {
        std::string path;
        std::unique_ptr<ImageReader> reader;
        bool done;
    };

    void run()
    {
        for (size_t i = 0;; ++i) {
            std::string path;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (i >= m_entries.size())
                    return;
                if (m_cancelled) {
                    // Entries not reached are marked done with a null reader; otherwise a take
                    // waiting for one of them would never wake.
                    for (size_t j = i; j < m_entries.size(); ++j)
                        m_entries[j].done = true;
                    m_done.notify_all();
                    return;
                }
                path = m_entries[i].path;
            }
            std::unique_ptr<ImageReader> reader;
            // An exception leaving the thread function would terminate the process.
            try {
                reader.reset(new ImageReader(new io::BundleInputStream(path), io::guessFileFormat(path)));
            } catch (...) {
                // Read again where it is used: it fails there as it would have.
                reader.reset();
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries[i].reader = std::move(reader);
            m_entries[i].done = true;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    // Fixed in size while the worker runs.
    std::vector<Entry> m_entries;
    bool m_cancelled = false;
    std::thread m_worker;
};

Prefetcher& prefetcher()
{
    static Prefetcher instance;
    return instance;
}

} // namespace

void ImagePrefetch::start(const std::vector<std::string>& paths) { prefetcher().start(paths); }

std::unique_ptr<ImageReader> ImagePrefetch::take(const std::string& path) { return prefetcher().take(path); }

void ImagePrefetch::finish() { prefetcher().finish(); }

} // namespace img
