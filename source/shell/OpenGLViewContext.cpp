#include "shell/OpenGLView.h"

#include "lang/Exception.h"

// The view's hand-over of the OpenGL context between the frame thread and
// the main thread.

namespace shell
{

namespace
{

// The update lock, then the context lock: let go and taken again as a pair.
class ViewLocks
{
public:
    ViewLocks(lang::Mutex& update, lang::Mutex& context) : m_update(update), m_context(context) { lock(); }
    ~ViewLocks()
    {
        if (m_held)
            unlock();
    }
    ViewLocks(const ViewLocks&) = delete;
    ViewLocks& operator=(const ViewLocks&) = delete;

    void lock()
    {
        m_update.lock();
        m_context.lock();
        m_held = true;
    }
    void unlock()
    {
        m_held = false;
        m_context.unlock();
        m_update.unlock();
    }

private:
    lang::Mutex& m_update;
    lang::Mutex& m_context;
    bool m_held = false;
};

} // namespace

void OpenGLView::releaseFromFrames()
{
    std::lock_guard<std::mutex> guard(m_holderLock);
    if (m_holder == std::thread::id())
        return;
    m_window.releaseCurrent();
    m_holder = std::thread::id();
    m_holderChanged.notify_all();
}

bool OpenGLView::useContext(const std::function<bool()>& wanted, const std::function<void()>& work, NotCurrent mode,
                            const std::function<void(const lang::Exception&)>& notCurrent)
{
    const std::thread::id self = std::this_thread::get_id();
    // Until this use is over, the frames do not take the context back.
    struct Wanting
    {
        std::atomic<int>& count;
        explicit Wanting(std::atomic<int>& c) : count(c) { ++count; }
        ~Wanting() { --count; }
    } wanting(m_contextWanted);
    ViewLocks locks(m_updateLock, m_contextLock);
    for (;;) {
        if (wanted && !wanted())
            return true;
        std::thread::id holder;
        {
            std::lock_guard<std::mutex> guard(m_holderLock);
            holder = m_holder;
        }
        if (holder == std::thread::id() || holder == self)
            break;
        // The frame thread has it: it lets it go between two frames, or
        // after its last one.
        locks.unlock();
        if (!m_frames->call([this] { releaseFromFrames(); })) {
            std::unique_lock<std::mutex> guard(m_holderLock);
            m_holderChanged.wait(guard, [&] { return m_holder != holder; });
        }
        locks.lock();
    }
    // Frames that ran on this very thread leave it here.
    releaseFromFrames();
    try {
        m_window.makeCurrent();
    } catch (const lang::Exception& error) {
        if (mode == UNLESS_GONE && m_window.destroyed())
            return false;
        if (mode != WITHOUT)
            throw;
        notCurrent(error);
        work();
        return true;
    }
    try {
        work();
    } catch (...) {
        m_window.releaseCurrent();
        throw;
    }
    m_window.releaseCurrent();
    return true;
}

void OpenGLView::withContext(const std::function<bool()>& wanted, const std::function<void()>& work)
{
    useContext(wanted, work, THROW, nullptr);
}

void OpenGLView::withContextOrWithout(const std::function<void()>& work,
                                      const std::function<void(const lang::Exception&)>& notCurrent)
{
    useContext(nullptr, work, WITHOUT, notCurrent);
}

} // namespace shell
