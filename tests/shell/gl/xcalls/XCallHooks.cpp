// Preloaded into the game by the tests: a few X calls, each reported by a
// letter once the real call has returned; the waits for xcb replies are
// reported before the reply is read (a test may end the display then).
// TUMBLE_XCALLS_LOG names a file that each report is appended to;
// TUMBLE_XCALLS_PIPE ("write-fd:read-fd", both may be one socket) leads to
// the test, which reads the letter and answers with one byte, doing what it
// wants meanwhile (stopping the game, ending its display) while the call's
// thread waits for that answer.
//
//   G XGrabServer   g XGetGeometry   x xcb_get_geometry_reply
//   a XGetWindowAttributes   y XSync (only in the log)
//   o one of g, a, y made by the game's own code, not by a library it uses
//     (the driver measures its drawable with XGetGeometry; only in the log)
//   p XPutImage     s XShmPutImage   w XCreateWindow   c XCreateColormap
//   e xcb_query_extension_reply   v xcb_glx_query_version_reply
//   q xcb_glx_query_server_string_reply

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <mutex>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <xcb/xcb.h>

namespace
{

struct Reports
{
    int log = -1;
    int toTest = -1;
    int fromTest = -1;
    // One report at a time: the test answers them in order.
    std::mutex lock;

    Reports()
    {
        if (const char* path = std::getenv("TUMBLE_XCALLS_LOG"))
            log = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (const char* pipe = std::getenv("TUMBLE_XCALLS_PIPE"))
            if (std::sscanf(pipe, "%d:%d", &toTest, &fromTest) != 2)
                toTest = fromTest = -1;
    }
};

Reports& reports()
{
    static Reports* s_reports = new Reports;
    return *s_reports;
}

// Only counted (toTest false): calls too many to answer one by one.
void report(char letter, bool toTest = true)
{
    Reports& r = reports();
    if (r.log >= 0)
        (void)!write(r.log, &letter, 1);
    if (r.toTest < 0 || !toTest)
        return;
    std::lock_guard<std::mutex> guard(r.lock);
    char answer = 0;
    if (write(r.toTest, &letter, 1) != 1)
        return;
    // A stop and a continue interrupt the wait.
    while (read(r.fromTest, &answer, 1) < 0 && errno == EINTR) {
    }
}

// Whether the code at the address belongs to the program itself (the game,
// whose libraries of its own are linked into it), not to a shared library.
bool inTheProgram(const void* address)
{
    struct Search
    {
        std::uintptr_t at;
        bool program;
    } search{reinterpret_cast<std::uintptr_t>(address), false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && s->at >= start && s->at < start + segment.p_memsz) {
                    s->program = !info->dlpi_name || !*info->dlpi_name;
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.program;
}

// A round trip: reported, and once more when the game's own code asked.
void reportRoundTrip(char letter, const void* caller, bool toTest)
{
    report(letter, toTest);
    if (inTheProgram(caller))
        report('o', false);
}

// GLX's replies, whose header the system may not have: only passed on.
struct GlxCookie
{
    unsigned int sequence;
};

// The next definition; for a library that the GL driver loaded privately,
// from that library.
template <class F> F real(const char* name, const char* library = nullptr)
{
    void* found = dlsym(RTLD_NEXT, name);
    if (!found && library) {
        if (void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD))
            found = dlsym(handle, name);
    }
    if (!found)
        std::abort();
    return reinterpret_cast<F>(found);
}

} // namespace

extern "C" {

int XGrabServer(Display* display)
{
    static const auto call = real<int (*)(Display*)>("XGrabServer");
    const int result = call(display);
    report('G');
    return result;
}

Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y, unsigned int* width,
                    unsigned int* height, unsigned int* border, unsigned int* depth)
{
    static const auto call = real<Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*,
                                             unsigned int*, unsigned int*)>("XGetGeometry");
    const Status result = call(display, drawable, root, x, y, width, height, border, depth);
    reportRoundTrip('g', __builtin_return_address(0), true);
    return result;
}

Status XGetWindowAttributes(Display* display, Window window, XWindowAttributes* attributes)
{
    static const auto call = real<Status (*)(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
    const Status result = call(display, window, attributes);
    reportRoundTrip('a', __builtin_return_address(0), false);
    return result;
}

int XSync(Display* display, Bool discard)
{
    static const auto call = real<int (*)(Display*, Bool)>("XSync");
    const int result = call(display, discard);
    reportRoundTrip('y', __builtin_return_address(0), false);
    return result;
}

xcb_get_geometry_reply_t* xcb_get_geometry_reply(xcb_connection_t* connection, xcb_get_geometry_cookie_t cookie,
                                                 xcb_generic_error_t** error)
{
    static const auto call = real<xcb_get_geometry_reply_t* (*)(xcb_connection_t*, xcb_get_geometry_cookie_t,
                                                                xcb_generic_error_t**)>("xcb_get_geometry_reply");
    report('x');
    xcb_get_geometry_reply_t* result = call(connection, cookie, error);
    return result;
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int x, int y,
              unsigned int width, unsigned int height)
{
    static const auto call =
        real<int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int)>("XPutImage");
    const int result = call(display, drawable, gc, image, srcX, srcY, x, y, width, height);
    report('p');
    return result;
}

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int x, int y,
                  unsigned int width, unsigned int height, Bool sendEvent)
{
    static const auto call =
        real<Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, Bool)>(
            "XShmPutImage");
    const Bool result = call(display, drawable, gc, image, srcX, srcY, x, y, width, height, sendEvent);
    report('s');
    return result;
}

Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned int width, unsigned int height,
                     unsigned int border, int depth, unsigned int windowClass, Visual* visual, unsigned long mask,
                     XSetWindowAttributes* attributes)
{
    static const auto call = real<Window (*)(Display*, Window, int, int, unsigned int, unsigned int, unsigned int,
                                             int, unsigned int, Visual*, unsigned long, XSetWindowAttributes*)>(
        "XCreateWindow");
    const Window result = call(display, parent, x, y, width, height, border, depth, windowClass, visual, mask,
                               attributes);
    report('w');
    return result;
}

Colormap XCreateColormap(Display* display, Window window, Visual* visual, int alloc)
{
    static const auto call = real<Colormap (*)(Display*, Window, Visual*, int)>("XCreateColormap");
    const Colormap result = call(display, window, visual, alloc);
    report('c');
    return result;
}

xcb_query_extension_reply_t* xcb_query_extension_reply(xcb_connection_t* connection,
                                                       xcb_query_extension_cookie_t cookie, xcb_generic_error_t** error)
{
    static const auto call = real<xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_query_extension_cookie_t,
                                                                   xcb_generic_error_t**)>("xcb_query_extension_reply");
    report('e');
    xcb_query_extension_reply_t* result = call(connection, cookie, error);
    return result;
}

void* xcb_glx_query_version_reply(xcb_connection_t* connection,
                                                           GlxCookie cookie,
                                                           xcb_generic_error_t** error)
{
    static const auto call = real<void* (*)(
        xcb_connection_t*, GlxCookie, xcb_generic_error_t**)>("xcb_glx_query_version_reply", "libxcb-glx.so.0");
    report('v');
    void* result = call(connection, cookie, error);
    return result;
}

void* xcb_glx_query_server_string_reply(xcb_connection_t* connection,
                                                                       GlxCookie cookie,
                                                                       xcb_generic_error_t** error)
{
    static const auto call = real<void* (*)(
        xcb_connection_t*, GlxCookie, xcb_generic_error_t**)>(
        "xcb_glx_query_server_string_reply", "libxcb-glx.so.0");
    report('q');
    void* result = call(connection, cookie, error);
    return result;
}

} // extern "C"
