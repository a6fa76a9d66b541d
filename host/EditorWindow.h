#pragma once

#include "PluginInstance.h"

#include <atomic>
#include <string>

// Xlib's own header stays out of the host's headers: its macros (None, Bool,
// Status) collide with ordinary names.
struct _XDisplay;

namespace QVL::Host
{

/** A top-level X window holding a plug-in's editor, opened as a DAW opens
    one: the window takes the size the plug-in reports, the editor opens
    inside it, and the host idles the editor while it is shown. The
    constructor opens the editor, the destructor closes it and destroys the
    window, so one object is one opening. Throws HostError when the plug-in
    has no editor or no size for it, or there is no X display.

    Every call comes from one thread: plug-ins make the thread that opens
    their editor the one that runs it. */
class EditorWindow
{
public:
    /** Makes Xlib safe for the threads of host and plug-in alike, and installs
        an error handler that reports X errors instead of ending the process.
        Call it before loading a plug-in: plug-ins start using Xlib from their
        own threads as soon as they are loaded. Later calls do nothing. */
    static void prepareXlib();

    /** Throws HostError unless the X display can be opened. A host asks
        before loading a plug-in: JUCE's plug-ins connect to ":0.0" on their
        own when DISPLAY is unset, and die with that server when it goes. */
    static void requireDisplay();

    /** X errors since prepareXlib, in any of the process's connections. */
    static int getNumXErrors() noexcept;

    EditorWindow (PluginInstance& plugin, const std::string& title);
    ~EditorWindow();

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    /** The host window's X id, for a look at it from another connection. */
    unsigned long getWindowId() const noexcept { return window; }

    /** The host window's size: the editor's rectangle at first, then what the
        plug-in asks for and the window system confirms. */
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    /** One round of the idle loop: the window's pending events, then effEditIdle. */
    void idle();

    /** Idles every idleIntervalMs for `seconds`, or until the user closes the
        window if `seconds` is negative. True if the user closed it. */
    bool run (double seconds);

    bool isCloseRequested() const noexcept { return closeRequested; }
    int getNumIdleCalls() const noexcept { return numIdleCalls; }

    /** The plug-in's resize requests this window accepted. */
    int getNumResizes() const noexcept { return numResizes; }

    static constexpr int idleIntervalMs = 16;
    static constexpr int maxSide = 16384;

private:
    bool resize (int newWidth, int newHeight);
    void setSizeHints();
    void handlePendingEvents();

    PluginInstance& plugin;
    _XDisplay* display = nullptr;
    unsigned long window = 0;
    unsigned long wmProtocols = 0, wmDeleteWindow = 0;

    // Resize requests may come from any of the plug-in's threads.
    std::atomic<int> width { 0 }, height { 0 }, numResizes { 0 };
    bool closeRequested = false;
    int numIdleCalls = 0;
};

} // namespace QVL::Host
