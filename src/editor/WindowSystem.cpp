// The framework's X11 window system, with Xlib's declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QVL::WindowSystem
{

// Does nothing when no window system or display is open.
void flushDrawing()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    // The lock keeps other threads off the display connection while its output buffer is being
    // sent.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xFlush (windowSystem->getDisplay());
#endif
}

} // namespace QVL::WindowSystem
