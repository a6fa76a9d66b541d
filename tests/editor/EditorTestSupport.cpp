/*
 * Implements the helpers of the editor tests: the JUCE GUI that lives for the whole run, a message
 * loop stepped by hand, synthetic mouse input and image comparison. The GUI is set up by a global
 * test environment, so it exists before the first test and goes after the last. Mouse helpers all
 * end in sendMouse, which hands events straight to the window's peer, while whatever a control
 * defers, such as repaints and menus, happens once a test runs pumpMessages or pumpUntil. The
 * image helpers render a component or a strip frame off screen and compare the pixels.
 */
#include "EditorTestSupport.h"

#include "controls/FrameDrawing.h"
#include "controls/ResourceImages.h"

#include <dlfcn.h>

namespace juce
{
// The message loop's single step on Linux; JUCE uses it for its own modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Without a window manager some of the atoms JUCE names do not exist, and a
    plug-in's JUCE installs no X error handler: Xlib's default one would end
    the run. JUCE loads libX11 itself, so the handler goes in the same way. */
void surviveXErrors()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    // The handle is never closed, so the library stays loaded as long as the handler may be
    // called. If the library or the symbol is missing, nothing is installed and the run goes on.
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*)
                        { return 0; });
}

/** JUCE's GUI for the whole run, set up before the first test. */
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // JUCE starts first, so that the handler goes into a libX11 that is already in use.
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        surviveXErrors();
    }

    void TearDown() override
    {
        // Messages still in the queue are delivered while JUCE is alive.
        EditorTest::pumpMessages (20);
        gui.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// Registered during static initialisation, before main can start the tests. googletest owns the
// object and deletes it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment());

juce::ComponentPeer& peerOf (juce::Component& topLevel)
{
    auto* peer = topLevel.getPeer();
    EXPECT_NE (peer, nullptr) << "mouse input needs the component on the desktop";
    return *peer;
}

// The peer works out the kind of event from the change in buttons: none to some is a press, some
// to none a release, and no change a move or a drag.
void sendMouse (juce::Component& topLevel, juce::Point<int> position, juce::ModifierKeys mods)
{
    // One clock for the whole run, so event times only ever go forward. A click is three events,
    // which puts the presses of two successive clicks 150 ms apart.
    static juce::int64 time = 1000;
    time += 50; // apart enough that two presses never count as a double-click
    // Code that asks for the current modifiers, and not for those of the event, must see the same
    // buttons.
    juce::ModifierKeys::currentModifiers = mods;
    peerOf (topLevel).handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), mods,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, time);
}
} // namespace

namespace EditorTest
{
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    // Steps the queue at least once, even for 0 ms, and sleeps only when nothing is waiting.
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

void pumpUntil (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    // The condition comes first, so one that already holds dispatches nothing. After 5 seconds the
    // loop gives up without reporting it.
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

juce::File settingsFile()
{
    // The fixture deletes this file's parent folder before every test, so the path must stay
    // inside a folder of its own.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvel/settings.json");
}

juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::Image productStrip (const char* name) { return QVL::loadProductImage (name); }

juce::Image sharedStrip (const char* name) { return QVL::loadSharedImage (name); }

juce::Image frameOf (const juce::Image& strip, int numFrames, int frame, int width, int height)
{
    juce::Image expected (juce::Image::ARGB, width, height, true);
    juce::Graphics g (expected);
    // Frames are stacked from top to bottom. In a strip of 108 rows with 2 frames each has 54, and
    // frame 1 starts at y = 54.
    const auto frameHeight = strip.getHeight() / numFrames;
    QVL::drawFrame (g, strip, { 0, frame * frameHeight, strip.getWidth(), frameHeight }, expected.getBounds().toFloat());
    return expected;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Compared first, so that the loops never read outside the smaller image.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;

    return true;
}

int largestDifference (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& masked)
{
    // One more than two 8-bit channels can differ, so no tolerance lets a wrong size pass.
    if (a.getBounds() != b.getBounds())
        return 256;

    // Premultiplied, as drawn: a nearly transparent pixel must not count its
    // colour at full strength.
    const auto argbA = a.convertedToFormat (juce::Image::ARGB), argbB = b.convertedToFormat (juce::Image::ARGB);
    // Both copies are ARGB, so each pixel is four bytes and the inner loop covers alpha too. A
    // fully masked image gives 0.
    const juce::Image::BitmapData first (argbA, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (argbB, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! masked.containsPoint (juce::Point<int> (x, y)))
                for (int c = 0; c < 4; ++c)
                    largest = juce::jmax (largest, std::abs ((int) first.getPixelPointer (x, y)[c] - (int) second.getPixelPointer (x, y)[c]));

    return largest;
}

void mouseMove (juce::Component& topLevel, juce::Point<int> position)
{
    sendMouse (topLevel, position, {});
}

void mouseDown (juce::Component& topLevel, juce::Point<int> position, juce::ModifierKeys buttons)
{
    sendMouse (topLevel, position, buttons);
}

void mouseDrag (juce::Component& topLevel, juce::Point<int> position, juce::ModifierKeys buttons)
{
    sendMouse (topLevel, position, buttons);
}

void mouseUp (juce::Component& topLevel, juce::Point<int> position)
{
    sendMouse (topLevel, position, {});
}

void click (juce::Component& topLevel, juce::Point<int> position, juce::ModifierKeys buttons)
{
    // The move brings the mouse over the target before the press, as a real pointer would.
    mouseMove (topLevel, position);
    mouseDown (topLevel, position, buttons);
    mouseUp (topLevel, position);
}

bool dismissMenus()
{
    // The answer is taken before the loop runs, because the menus finish closing while messages
    // are pumped.
    const bool any = juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (10);
    return any;
}
} // namespace EditorTest
