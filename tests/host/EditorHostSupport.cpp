/*
 * Watches and drives X windows through a connection of its own, so tests see what the server holds
 * and not what the window's owner believes. The constructor subscribes to changes among the
 * top-level windows, and waitForShownWindow later takes those events from the queue. Requests that
 * change something end in a sync, so the server has handled them when the method returns; the
 * effect on the window's owner may still be to come. Two helpers beside the view change an
 * environment variable for a scope and count the process's threads.
 */
#include "EditorHostSupport.h"

#include "EditorWindow.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace QVL::Host::Testing
{

namespace
{
// Before any plug-in is loaded: JUCE's message thread opens its X connection
// as soon as its library is.
[[maybe_unused]] const bool xlibPrepared = (EditorWindow::prepareXlib(), true);
} // namespace

//==============================================================================
XServerView::XServerView()
    : display (XOpenDisplay (nullptr))
{
    // Throwing here means the destructor does not run, so it can rely on an open display.
    if (display == nullptr)
        throw std::runtime_error ("the test has no X display");

    // Reports top-level windows being mapped from now on; those already shown give no event.
    // Unlike redirection, this mask can be selected by several clients, so a window manager may
    // run alongside.
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
}

XServerView::~XServerView() { XCloseDisplay (display); }

std::vector<unsigned long> XServerView::children (unsigned long window)
{
    // A round trip, so that what other connections sent before is in place.
    XSync (display, False);

    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<unsigned long> result;

    if (XQueryTree (display, window, &root, &parent, &list, &count) != 0)
    {
        // Xlib allocates the list, so it is copied out before being freed. If the query fails the
        // result stays empty.
        result.assign (list, list + count);
        XFree (list);
    }

    return result;
}

std::vector<unsigned long> XServerView::topLevelWindows() { return children (DefaultRootWindow (display)); }

std::vector<unsigned long> XServerView::shownTopLevelWindows()
{
    auto windows = topLevelWindows();
    // A window can vanish between the listing and this query; one whose attributes cannot be read
    // counts as not shown.
    windows.erase (std::remove_if (windows.begin(), windows.end(), [this] (unsigned long window)
                                   {
                                       XWindowAttributes attributes {};
                                       return XGetWindowAttributes (display, window, &attributes) == 0
                                              || attributes.map_state != IsViewable; }),
                   windows.end());
    return windows;
}

XServerView::Size XServerView::size (unsigned long window)
{
    XSync (display, False);
    XWindowAttributes attributes {};

    // A failed query gives 0 x 0, which cannot equal a real window's size.
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    return { attributes.width, attributes.height };
}

std::string XServerView::name (unsigned long window)
{
    char* text = nullptr;

    if (XFetchName (display, window, &text) == 0 || text == nullptr)
        return {};

    std::string result (text);
    XFree (text);
    return result;
}

bool XServerView::acceptsDeleteRequests (unsigned long window)
{
    const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;

    // Zero means the window has no such protocol list, and then there is nothing to free.
    if (XGetWMProtocols (display, window, &protocols, &count) != 0)
    {
        found = std::find (protocols, protocols + count, deleteWindow) != protocols + count;
        XFree (protocols);
    }

    return found;
}

void XServerView::requestClose (unsigned long window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    // Format 32 means the data is passed as longs, also where a long has 64 bits. The first holds
    // the protocol atom, the second a timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    // With no event mask the event goes to the window's creator.
    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
}

std::optional<unsigned long> XServerView::waitForShownWindow (const std::string& windowName, std::chrono::milliseconds timeout)
{
    std::optional<unsigned long> shown;

    waitUntil ([&]
               {
                   // XPending keeps XNextEvent from blocking on an empty queue. Events that do not
                   // match are dropped, while the loop stops at the first match and leaves later
                   // ones queued for the next call.
                   while (! shown && XPending (display) > 0)
                   {
                       XEvent event;
                       XNextEvent (display, &event);

                       if (event.type == MapNotify && name (event.xmap.window) == windowName)
                           shown = event.xmap.window;
                   }

                   return shown.has_value(); },
               timeout);

    return shown;
}

bool XServerView::hasInputExtension()
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != False;
}

XServerView::Point XServerView::onScreen (unsigned long window, int x, int y)
{
    Point point;
    Window child = 0;
    // The test extension moves the pointer in root window coordinates, so a point of a window is
    // translated first. The result holds only as long as the window stays where it is.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &point.x, &point.y, &child);
    return point;
}

void XServerView::movePointer (unsigned long window, int x, int y) { movePointer (onScreen (window, x, y)); }

void XServerView::movePointer (Point point)
{
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the event is made at
    // once.
    XTestFakeMotionEvent (display, DefaultScreen (display), point.x, point.y, CurrentTime);
    XSync (display, False);
}

// The press lands wherever the pointer is, so move it first. The button stays down until
// releaseButton is called with the same number.
void XServerView::pressButton (unsigned int button)
{
    XTestFakeButtonEvent (display, button, True, CurrentTime);
    XSync (display, False);
}

void XServerView::releaseButton (unsigned int button)
{
    XTestFakeButtonEvent (display, button, False, CurrentTime);
    XSync (display, False);
}

XServerView::Pixels XServerView::capture (unsigned long window, int x, int y, int width, int height)
{
    XSync (display, False);
    Pixels pixels;
    // The area must lie inside the window, and the window must be on screen, or the server refuses
    // the request. The caller then gets empty pixels of size 0 x 0.
    auto* image = XGetImage (display, window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    pixels.width = width;
    pixels.height = height;

    // Stored row by row: in an area 4 wide, column 1 of row 2 is at index 2 * 4 + 1 = 9. The mask
    // drops what lies above the 24 colour bits, which would otherwise upset comparisons.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.rgb.push_back ((uint32_t) (XGetPixel (image, column, row) & 0xffffff));

    XDestroyImage (image);
    return pixels;
}

// GoogleTest calls this when a comparison fails, in place of listing the pixels one by one. The
// sum adds red, green and blue: 0x102030 gives 16 + 32 + 48 = 96. Different pictures can share a
// sum, so it is for reading only.
void PrintTo (const XServerView::Pixels& pixels, std::ostream* out)
{
    uint64_t sum = 0;

    for (const auto pixel : pixels.rgb)
        sum += (pixel >> 16) + ((pixel >> 8) & 0xff) + (pixel & 0xff);

    *out << pixels.width << " x " << pixels.height << " pixels, channel sum " << sum;
}

//==============================================================================
ScopedEnvironment::ScopedEnvironment (const char* variable, const char* value)
    : name (variable)
{
    // Copied, because changing the environment can invalidate the pointer. The optional stays
    // empty for an unset variable, so the destructor can tell it from one set to an empty string.
    if (const auto* old = std::getenv (variable))
        previous = old;

    if (value != nullptr)
        setenv (variable, value, 1);
    else
        unsetenv (variable);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (previous)
        setenv (name.c_str(), previous->c_str(), 1);
    else
        unsetenv (name.c_str());
}

int countThreads()
{
    int count = 0;

    // Linux keeps one entry here per thread of the process, the calling thread included.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        ++count;

    return count;
}

} // namespace QVL::Host::Testing
