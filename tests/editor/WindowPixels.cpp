#include "EditorTestSupport.h"

// After JUCE: Xlib's macros would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace EditorTest
{
juce::Image grabWindow (juce::Component& topLevel)
{
    auto* peer = topLevel.getPeer();

    if (peer == nullptr)
    {
        ADD_FAILURE() << "grabbing a window needs the component on the desktop";
        return {};
    }

    // JUCE paints a window's dirty areas from a timer: let it catch up. Its
    // connection buffers what it sends until it next waits for an answer,
    // which asking for the pointer's position makes it do.
    // Twice: a window that has just grown learns of it by the server's
    // answer, and only then paints its new part.
    for (int round = 0; round < 2; ++round)
    {
        peer->performAnyPendingRepaintsNow();
        pumpMessages (60);
        juce::Desktop::getMousePosition();
    }

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        ADD_FAILURE() << "no X display";
        return {};
    }

    // A round trip, so that everything JUCE's connection sent is on the screen.
    XSync (display, False);

    const auto window = (Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    XWindowAttributes attributes {};
    juce::Image pixels;

    if (XGetWindowAttributes (display, window, &attributes) != 0)
    {
        if (auto* image = XGetImage (display, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                                     AllPlanes, ZPixmap))
        {
            pixels = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false, juce::SoftwareImageType());

            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto p = XGetPixel (image, x, y);
                    pixels.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p & image->red_mask) >> 16), (juce::uint8) ((p & image->green_mask) >> 8), (juce::uint8) (p & image->blue_mask)));
                }

            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return pixels;
}
} // namespace EditorTest
