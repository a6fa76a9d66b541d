/*
 * Shows a plug-in's editor in a top-level X window and keeps it running from one thread.
 * Construction opens its own X connection, creates a window of the size the plug-in reports,
 * registers resize() as the plug-in's resizer, then opens the editor and maps the window. run()
 * repeats idle(), which drains the window's events before idling the plug-in; a close click only
 * sets closeRequested, which ends the loop. The destructor takes things down in the order editor,
 * resizer, window, connection. The X error handlers and their counter belong to the whole process,
 * not to one window.
 */
#include "EditorWindow.h"

#include "HostError.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace QVL::Host
{

namespace
{
std::atomic<int> numXErrors { 0 };

// A plug-in that fails one request tends to fail it on every repaint.
constexpr int maxReportedXErrors = 10;

// Xlib's default handler ends the process on any error, and a plug-in's
// editor brings its own connection whose errors land here too: report them
// and carry on, as a DAW must.
int reportXError (Display* connection, XErrorEvent* event)
{
    // The increment hands each error its own number even when threads collide: errors 1 to 10 are
    // printed, the tenth with the closing note, and the eleventh is counted but returns just
    // below.
    const auto count = ++numXErrors;

    if (count > maxReportedXErrors)
        return 0;

    char error[128] = {};
    char request[128] = {};
    char requestCode[16] = {};
    XGetErrorText (connection, event->error_code, error, sizeof (error));
    // The error database is searched by the request number written as decimal text, and yields the
    // default phrase when it has no entry.
    std::snprintf (requestCode, sizeof (requestCode), "%d", (int) event->request_code);
    XGetErrorDatabaseText (connection, "XRequest", requestCode, "an extension request", request, sizeof (request));

    std::fprintf (stderr, "veldt-host: X error, ignored: %s in %s (request %d.%d, resource 0x%lx)%s\n", error, request,
                  (int) event->request_code, (int) event->minor_code, (unsigned long) event->resourceid,
                  count == maxReportedXErrors ? "; further X errors are only counted" : "");
    return 0;
}

// Xlib ends the process once this returns; ending it here skips the static
// destructors that would race the plug-in's threads.
int reportLostConnection (Display*)
{
    std::fprintf (stderr, "veldt-host: error: lost the connection to the X server\n");
    // _Exit does not flush stdio buffers, so a report already printed to a redirected stdout would
    // be lost without this.
    std::fflush (stdout);
    std::_Exit (1);
}

std::string describeMissingDisplay()
{
    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return "cannot open X display (DISPLAY is not set)";

    return std::string ("cannot open X display ") + name;
}
} // namespace

void EditorWindow::prepareXlib()
{
    static std::once_flag once;

    // If the lambda throws, the flag stays unset and the next call tries again.
    std::call_once (once, []
                    {
                        // Thread support has to be set up before other Xlib calls, so it comes
                        // ahead of installing the handlers.
                        if (XInitThreads() == 0)
                            throw HostError ("Xlib has no thread support");

                        XSetErrorHandler (reportXError);
                        XSetIOErrorHandler (reportLostConnection); });
}

void EditorWindow::requireDisplay()
{
    prepareXlib();
    auto* connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        throw HostError (describeMissingDisplay());

    XCloseDisplay (connection);
}

int EditorWindow::getNumXErrors() noexcept { return numXErrors; }

EditorWindow::EditorWindow (PluginInstance& pluginToShow, const std::string& title)
    : plugin (pluginToShow)
{
    prepareXlib();

    if (! plugin.hasEditor())
        throw HostError ("plug-in has no editor: " + plugin.getPath());

    // openEditor() refuses a second opening by returning false, and that result is not looked at
    // below, so the case is caught here.
    if (plugin.isEditorOpen())
        throw HostError ("the plug-in's editor is open already: " + plugin.getPath());

    display = XOpenDisplay (nullptr);

    if (display == nullptr)
        throw HostError (describeMissingDisplay());

    ERect rect {};

    // X rejects windows without area, so an empty or inverted rectangle stops here; left 10 and
    // right 410 give a width of 400. The destructor does not run when a constructor throws, hence
    // the explicit XCloseDisplay.
    if (! plugin.getEditorRect (rect) || rect.right <= rect.left || rect.bottom <= rect.top)
    {
        XCloseDisplay (display);
        throw HostError ("plug-in reports no editor size (" + std::to_string (rect.right - rect.left) + " x "
                         + std::to_string (rect.bottom - rect.top) + "): " + plugin.getPath());
    }

    width = rect.right - rect.left;
    height = rect.bottom - rect.top;

    const auto screen = DefaultScreen (display);
    XSetWindowAttributes attributes {};
    attributes.event_mask = StructureNotifyMask;
    attributes.background_pixel = BlackPixel (display, screen);

    window = XCreateWindow (display, RootWindow (display, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attributes);
    XStoreName (display, window, title.c_str());

    // With this protocol registered, the window manager sends a ClientMessage on a close click
    // instead of cutting the connection.
    wmProtocols = XInternAtom (display, "WM_PROTOCOLS", False);
    wmDeleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    Atom protocols[] = { wmDeleteWindow };
    XSetWMProtocols (display, window, protocols, 1);
    setSizeHints();

    // The plug-in reparents its own window into ours over its own
    // connection, so ours must exist on the server first.
    XSync (display, False);

    // Registered before the editor opens, because a plug-in may ask for another size from inside
    // effEditOpen.
    plugin.setWindowResizer ([this] (int newWidth, int newHeight)
                             { return resize (newWidth, newHeight); });
    plugin.openEditor (reinterpret_cast<void*> ((uintptr_t) window));

    XMapWindow (display, window);
    XSync (display, False);
}

EditorWindow::~EditorWindow()
{
    // The plug-in's window is a child of ours, so the editor closes while its parent still exists.
    // PluginInstance calls the resizer under the lock that setWindowResizer() takes, so once that
    // returns no resize() can still be using the display.
    plugin.closeEditor();
    plugin.setWindowResizer (nullptr);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

bool EditorWindow::resize (int newWidth, int newHeight)
{
    if (newWidth < 1 || newHeight < 1 || newWidth > maxSide || newHeight > maxSide)
        return false;

    width = newWidth;
    height = newHeight;
    ++numResizes;

    // The old hints pin minimum and maximum to the old size, and a window manager could hold the
    // window to them if the resize came first.
    setSizeHints();
    XResizeWindow (display, window, (unsigned) newWidth, (unsigned) newHeight);
    XFlush (display);
    return true;
}

// The editor has the size it asks for, so the user may not drag the window
// to another.
void EditorWindow::setSizeHints()
{
    XSizeHints* hints = XAllocSizeHints();

    if (hints == nullptr)
        return;

    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints (display, window, hints);
    XFree (hints);
}

void EditorWindow::handlePendingEvents()
{
    // XPending reports events already available, so XNextEvent does not block the idle loop.
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);

        if (event.type == ClientMessage && event.xclient.window == window
            && event.xclient.message_type == wmProtocols && (Atom) event.xclient.data.l[0] == wmDeleteWindow)
        {
            closeRequested = true;
        }
        else if (event.type == ConfigureNotify && event.xconfigure.window == window)
        {
            // The window system has the last word: if 800 x 600 was requested but 640 x 600
            // granted, getWidth() becomes 640. numResizes stays as it was.
            width = event.xconfigure.width;
            height = event.xconfigure.height;
        }
    }
}

void EditorWindow::idle()
{
    handlePendingEvents();
    plugin.idleEditor();
    ++numIdleCalls;
}

bool EditorWindow::run (double seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds (idleIntervalMs);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    auto next = start;

    // run (0) does no round, as end equals start. A negative time puts end before start, but both
    // places that use end test the sign first.
    while (! closeRequested && (seconds < 0.0 || Clock::now() < end))
    {
        idle();

        // A slow round moves the next one on rather than bunching them up.
        next = std::max (next + interval, Clock::now());
        // With 16 ms rounds from 0, a 5 ms round sleeps until 16, while a 40 ms round sets next to
        // about 40 and hardly sleeps. Capping at end keeps a 20 ms run from lasting until 32.
        std::this_thread::sleep_until (seconds < 0.0 ? next : std::min (next, end));
    }

    return closeRequested;
}

} // namespace QVL::Host
