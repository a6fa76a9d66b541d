// The product's editor in the host's window, driven by real mouse input
// through the X server and checked by the pixels the server shows: what a
// user sees, with nothing but the click to make the editor repaint.

#include "EditorHostSupport.h"
#include "EditorWindow.h"
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace QVL::Host;
using namespace QVL::Host::Testing;

namespace
{
// Parameter indices and editor rectangles of the product.
constexpr int power = 0;
constexpr int phase = 1;
constexpr int micLine = 2;
constexpr int bass = 6;
constexpr int input = 9;

struct Area
{
    int x, y, width, height;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

constexpr Area phaseSwitch { 120, 215, 44, 44 };
constexpr Area micLineSwitch { 212, 215, 44, 44 };
constexpr Area powerSwitch { 165, 73, 44, 44 };
constexpr Area bassKnob { 447, 50, 86, 86 };
constexpr Area inputKnob { 323, 138, 71, 71 };
constexpr Area gearButton { 1234, 351, 23, 27 };

constexpr unsigned int leftButton = 1;
constexpr unsigned int rightButton = 3;

constexpr double settle = 0.3; // seconds of idling for a repaint to reach the screen

/** Idles the window until the condition holds, for as long as a loaded
    machine may need; what never comes about still fails the check after it. */
void runUntil (EditorWindow& window, const std::function<bool()>& condition)
{
    waitUntil (condition, std::chrono::seconds (5), [&window]
               { window.run (0.02); });
}

/** The plug-in's own window inside the host's. */
unsigned long editorWindowOf (XServerView& view, EditorWindow& window)
{
    const auto children = view.children (window.getWindowId());
    EXPECT_EQ (children.size(), 1u);
    return children.empty() ? 0 : children.front();
}

/** The switch's lever and nut: its area without the outer two pixels, where
    the panel around it may be resampled differently by a partial repaint. */
XServerView::Pixels leverOf (XServerView& view, unsigned long editor, const Area& area)
{
    constexpr int border = 2;
    return view.capture (editor, area.x + border, area.y + border, area.width - 2 * border, area.height - 2 * border);
}

/** What an editor opened on the parameter's current value shows, once it has
    drawn the area: until then the server shows the window's plain background. */
XServerView::Pixels leverOnOpening (PluginInstance& plugin, XServerView& view, const Area& area)
{
    EditorWindow window (plugin, "veldt-host test");
    window.run (settle);
    const auto editor = editorWindowOf (view, window);
    runUntil (window, [&]
              {
                  const auto lever = leverOf (view, editor, area);
                  return std::any_of (lever.rgb.begin(), lever.rgb.end(), [&lever] (uint32_t pixel)
                                      { return pixel != lever.rgb.front(); }); });
    return leverOf (view, editor, area);
}

class ProductEditorInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! view.hasInputExtension())
            GTEST_SKIP() << "the X server has no test extension for real input";

        // Power off: the meter stands still, so nothing else repaints the editor.
        plugin.setParameter (power, 0.0f);
    }

    void TearDown() override
    {
        // No button may stay down for the next test.
        view.releaseButton (leftButton);
        view.releaseButton (rightButton);
    }

    void click (EditorWindow& window, unsigned long editor, int x, int y)
    {
        view.movePointer (editor, x, y);
        window.run (0.1);
        view.pressButton (leftButton);
        window.run (0.05);
        view.releaseButton (leftButton);
    }

    /** Presses the button on the knob's centre and drags upwards, holding it. */
    void drag (EditorWindow& window, unsigned long editor, const Area& knob, int pixelsUp, unsigned int button)
    {
        view.movePointer (editor, knob.centreX(), knob.centreY());
        window.run (0.1);
        view.pressButton (button);
        window.run (0.05);

        for (int step = 1; step <= 10; ++step)
        {
            view.movePointer (editor, knob.centreX(), knob.centreY() - pixelsUp * step / 10);
            window.run (0.02);
        }
    }

    PluginInstance plugin { VELDT_PRODUCT_PLUGIN };
    XServerView view;
};
} // namespace

TEST_F (ProductEditorInputTest, ASwitchShowsItsNewPositionAsSoonAsItIsClicked)
{
    for (const auto& [index, area] : { std::pair { micLine, micLineSwitch }, std::pair { phase, phaseSwitch } })
    {
        SCOPED_TRACE ("parameter " + std::to_string (index));

        // What an editor opened on each position shows.
        plugin.setParameter (index, 1.0f);
        const auto on = leverOnOpening (plugin, view, area);
        plugin.setParameter (index, 0.0f);
        const auto off = leverOnOpening (plugin, view, area);
        ASSERT_FALSE (on.rgb.empty());
        ASSERT_NE (on, off) << "the two positions look alike";

        EditorWindow window (plugin, "veldt-host test");
        window.run (settle);
        const auto editor = editorWindowOf (view, window);
        runUntil (window, [&]
                  { return leverOf (view, editor, area) == off; });
        ASSERT_EQ (leverOf (view, editor, area), off);

        // The pointer stays where it clicked: only the click can repaint.
        click (window, editor, area.centreX(), area.centreY());
        runUntil (window, [&]
                  { return plugin.getParameter (index) == 1.0f && leverOf (view, editor, area) == on; });
        EXPECT_EQ (plugin.getParameter (index), 1.0f);
        EXPECT_EQ (leverOf (view, editor, area), on) << "the lever shows its old position";

        click (window, editor, area.centreX(), area.centreY());
        runUntil (window, [&]
                  { return plugin.getParameter (index) == 0.0f && leverOf (view, editor, area) == off; });
        EXPECT_EQ (plugin.getParameter (index), 0.0f);
        EXPECT_EQ (leverOf (view, editor, area), off) << "the lever shows its old position";
    }
}

TEST_F (ProductEditorInputTest, AnEditorClosedWhileAButtonIsHeldLeavesTheNextOneWorking)
{
    const auto shownBefore = view.shownTopLevelWindows();
    XServerView::Point bareArtwork;

    {
        EditorWindow window (plugin, "veldt-host test");
        window.run (settle);
        const auto editor = editorWindowOf (view, window);
        const auto inputBefore = plugin.getParameter (input);
        drag (window, editor, inputKnob, 40, rightButton);
        runUntil (window, [&]
                  { return plugin.getParameter (input) > inputBefore; });
        EXPECT_GT (plugin.getParameter (input), inputBefore) << "the right-drag did not reach the knob";
        bareArtwork = view.onScreen (editor, 60, 300);
        // The host closes the editor here, the button still down.
    }

    // Released over the spot where the next editor's artwork will be.
    view.movePointer (bareArtwork);
    view.releaseButton (rightButton);

    EditorWindow window (plugin, "veldt-host test");
    window.run (settle);
    const auto editor = editorWindowOf (view, window);

    // The release it never saw must not reach it: over the artwork, a
    // right-button release would open the menu.
    EXPECT_EQ (view.shownTopLevelWindows().size(), shownBefore.size() + 1) << "a window opened beside the editor's";

    const auto bassBefore = plugin.getParameter (bass);
    drag (window, editor, bassKnob, 40, leftButton);
    view.releaseButton (leftButton);
    runUntil (window, [&]
              { return plugin.getParameter (bass) > bassBefore + 0.05f; });
    EXPECT_GT (plugin.getParameter (bass), bassBefore + 0.05f) << "the new editor ignored a drag";

    const auto powerBefore = plugin.getParameter (power);
    click (window, editor, powerSwitch.centreX(), powerSwitch.centreY());
    runUntil (window, [&]
              { return plugin.getParameter (power) != powerBefore; });
    EXPECT_NE (plugin.getParameter (power), powerBefore) << "the new editor ignored a click";

    click (window, editor, gearButton.centreX(), gearButton.centreY());
    runUntil (window, [&]
              { return view.shownTopLevelWindows().size() > shownBefore.size() + 1; });
    EXPECT_GT (view.shownTopLevelWindows().size(), shownBefore.size() + 1) << "the gear opened no menu";
}
