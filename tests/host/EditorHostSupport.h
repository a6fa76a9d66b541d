#pragma once

#include "HostTestSupport.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

struct _XDisplay;

namespace QVL::Host::Testing
{

/** The test's own connection to the X server, to look at the host's windows
    from outside as a window manager would. */
class XServerView
{
public:
    XServerView();
    ~XServerView();

    XServerView (const XServerView&) = delete;
    XServerView& operator= (const XServerView&) = delete;

    struct Size
    {
        int width = 0, height = 0;
        bool operator== (const Size& other) const { return width == other.width && height == other.height; }
    };

    std::vector<unsigned long> children (unsigned long window);
    std::vector<unsigned long> topLevelWindows();
    /** The top-level windows that are on screen. */
    std::vector<unsigned long> shownTopLevelWindows();
    Size size (unsigned long window);
    std::string name (unsigned long window);
    bool acceptsDeleteRequests (unsigned long window);

    /** What a window manager sends when the user clicks the close button. */
    void requestClose (unsigned long window);

    /** The next top-level window with this name to be shown since the view
        was made or last asked. Window ids come back when their client is
        gone, so an event, not the id, tells a new window from an old one. */
    std::optional<unsigned long> waitForShownWindow (const std::string& windowName, std::chrono::milliseconds timeout);

    struct Point
    {
        int x = 0, y = 0;
    };

    /** Where a point of a window lies on the screen. */
    Point onScreen (unsigned long window, int x, int y);

    /** Real input through the server's test extension, as a user's mouse
        gives it: the pointer moves to a point of `window` and buttons (1 left,
        3 right) go down and up there, with the grabs that come with them.
        False where the server lacks the extension. */
    bool hasInputExtension();
    void movePointer (unsigned long window, int x, int y);
    void movePointer (Point onScreen);
    void pressButton (unsigned int button);
    void releaseButton (unsigned int button);

    /** The pixels the server shows in an area of a window, as 0xRRGGBB. */
    struct Pixels
    {
        int width = 0, height = 0;
        std::vector<uint32_t> rgb;
        bool operator== (const Pixels& other) const { return width == other.width && height == other.height && rgb == other.rgb; }
        bool operator!= (const Pixels& other) const { return ! (*this == other); }
    };

    friend void PrintTo (const Pixels& pixels, std::ostream* out);

    Pixels capture (unsigned long window, int x, int y, int width, int height);

private:
    _XDisplay* display = nullptr;
};

/** Sets an environment variable, or unsets it for nullptr, for its lifetime. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const char* value);
    ~ScopedEnvironment();

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};

/** Threads of this process. */
int countThreads();

} // namespace QVL::Host::Testing
