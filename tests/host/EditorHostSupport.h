#pragma once

#include "HostTestSupport.h"

#include <chrono>
#include <functional>
#include <optional>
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
    Size size (unsigned long window);
    std::string name (unsigned long window);
    bool acceptsDeleteRequests (unsigned long window);

    /** What a window manager sends when the user clicks the close button. */
    void requestClose (unsigned long window);

    /** The next top-level window with this name to be shown since the view
        was made or last asked. Window ids come back when their client is
        gone, so an event, not the id, tells a new window from an old one. */
    std::optional<unsigned long> waitForShownWindow (const std::string& windowName, std::chrono::milliseconds timeout);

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
