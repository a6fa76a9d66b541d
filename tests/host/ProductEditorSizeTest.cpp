// The product's own editor through the VST 2 interface: the rectangle it
// reports and the window it puts into the host's, both 1280 x 379, whatever
// the settings of the user who runs the tests.

#include "EditorHostSupport.h"
#include "EditorWindow.h"
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace QVL::Host;
using namespace QVL::Host::Testing;

namespace
{
constexpr int productWidth = 1280;
constexpr int productHeight = 379;
} // namespace

TEST (ProductEditorSizeTest, ReportsAndShowsTheEditorAt1280By379)
{
    {
        PluginInstance plugin (VELDT_PRODUCT_PLUGIN);
        ERect rect {};
        ASSERT_TRUE (plugin.getEditorRect (rect));
        EXPECT_EQ (rect.top, 0);
        EXPECT_EQ (rect.left, 0);
        EXPECT_EQ (rect.bottom, productHeight);
        EXPECT_EQ (rect.right, productWidth);

        XServerView view;
        // Declared last in this scope, so it is destroyed first, while the plug-in whose editor it
        // shows still exists.
        EditorWindow window (plugin, "veldt-host test");
        window.run (0.2);

        const auto children = view.children (window.getWindowId());
        ASSERT_EQ (children.size(), 1u);
        EXPECT_EQ (view.size (children[0]), (XServerView::Size { productWidth, productHeight }));
        EXPECT_EQ (view.size (window.getWindowId()), (XServerView::Size { productWidth, productHeight }));
    }

    // The newlines around the text make it match a whole line, so a longer number such as 3790
    // would fail.
    const auto result = runHost ({ "edit", VELDT_PRODUCT_PLUGIN, "--seconds", "0.2" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("\neditor 1280 x 379\n"), std::string::npos) << result.out;
}

TEST (ProductEditorSizeTest, TheUsersOwnSettingsDoNotReachTheTest)
{
    // A user whose editors open at twice the size.
    const std::filesystem::path userHome = scratchPath ("user-home");
    std::filesystem::create_directories (userHome / ".config" / "Quorvel");
    std::ofstream (userHome / ".config" / "Quorvel" / "settings.json")
        << "{\r\n  \"knob_mode\": \"linear\",\r\n  \"knob_sensitivity\": \"normal\",\r\n  \"gui_size\": \"xxl\"\r\n}";

    // This executable again, started from that user's home, with scratch
    // folders apart from those of the size test running beside this one.
    const auto output = scratchPath ("size-test-output.txt");
    const auto command = "HOME='" + userHome.string() + "' VELDT_TEST_TMP='" + scratchPath ("tmp") + "' '"
                         + std::filesystem::read_symlink ("/proc/self/exe").string()
                         + "' --gtest_filter=ProductEditorSizeTest.ReportsAndShowsTheEditorAt1280By379 >'" + output + "' 2>&1";
    EXPECT_EQ (std::system (command.c_str()), 0) << "the size test read the user's settings; its output is in " << output;
}
