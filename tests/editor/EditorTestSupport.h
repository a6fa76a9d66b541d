#pragma once

#include "Veldt3KEditor.h"
#include "Veldt3KProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#if JUCE_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

/** Shared ground of the editor tests. The whole executable runs with JUCE's
    GUI initialised on the main thread, under a private X server, in the
    private home folder that every test executable has, so the user's
    settings are never touched. */
namespace EditorTest
{
/** Runs the message loop for about this long: timers, async calls, repaints. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds, checked after every
    message, or for as long as a loaded machine may need; what never comes
    about still fails the check that follows. */
void pumpUntil (const std::function<bool()>& condition);

/** The private home folder that the tests run in. */
juce::File home();

/** The per-user settings file the editor reads and writes. */
juce::File settingsFile();

/** The component drawn into an image at its own size and scale 1. */
juce::Image render (juce::Component& component);

/** A film strip of the product or the shared resource set, by resource name. */
juce::Image productStrip (const char* name);
juce::Image sharedStrip (const char* name);

/** Frame `frame` of a strip of numFrames, drawn into a transparent image of
    the given size the way the controls draw it: what a control showing that
    frame must render, whatever the artwork looks like. */
juce::Image frameOf (const juce::Image& strip, int numFrames, int frame, int width, int height);

bool samePixels (const juce::Image& a, const juce::Image& b);

/** The largest difference of any colour channel between two images of one
    size, or 256 when their sizes differ. Only the pixels outside `masked`
    count. */
int largestDifference (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& masked = {});

/** What the X server shows of a top-level window: its pixels as they are on
    the screen, at the window's own (scaled) size. */
juce::Image grabWindow (juce::Component& topLevel);

/** Real mouse input through the top-level window of component: its peer
    routes the event to whatever lies under the position (editor coordinates),
    as the operating system's events would. */
void mouseMove (juce::Component& topLevel, juce::Point<int> position);
void mouseDown (juce::Component& topLevel, juce::Point<int> position, juce::ModifierKeys buttons);
void mouseDrag (juce::Component& topLevel, juce::Point<int> position, juce::ModifierKeys buttons);
void mouseUp (juce::Component& topLevel, juce::Point<int> position);
/** Move, press and release at one position. */
void click (juce::Component& topLevel, juce::Point<int> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

/** Closes every open pop-up menu; true when one was open. */
bool dismissMenus();

/** Marks a folder immutable for one scope: nothing in it can be created or
    removed, while the files already in it can still be opened and written.
    That is a file that cannot be deleted but can be written, even with root's
    rights. applied is false where the file system or the rights lack it. */
class ScopedImmutableFolder
{
public:
    explicit ScopedImmutableFolder (const juce::File& folderToMark) : folder (folderToMark), applied (mark (true)) {}
    ~ScopedImmutableFolder()
    {
        if (applied)
            mark (false);
    }

    const juce::File folder;
    const bool applied;

private:
    bool mark ([[maybe_unused]] bool immutable) const
    {
#if JUCE_LINUX
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

        if (fd < 0)
            return false;

        int flags = 0;
        bool ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;

        if (ok)
        {
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }

        ::close (fd);
        return ok;
#else
        return false;
#endif
    }

    JUCE_DECLARE_NON_COPYABLE (ScopedImmutableFolder)
};
} // namespace EditorTest

/** A product processor, and its editor on demand, with a clean settings
    folder and the desktop scale back at 1 for every test. */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EditorTest::settingsFile().getParentDirectory().deleteRecursively();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    void TearDown() override
    {
        EditorTest::dismissMenus();
        closeEditor();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    /** Builds the editor; onDesktop puts it in a window of its own, as a host does. */
    QVL::Veldt3KEditor& openEditor (bool onDesktop = false)
    {
        editor = std::make_unique<QVL::Veldt3KEditor> (processor);

        if (onDesktop)
        {
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
            EditorTest::pumpMessages (30);
        }

        return *editor;
    }

    void closeEditor()
    {
        editor.reset();
        EditorTest::pumpMessages (10);
    }

    QVL::Veldt3KProcessor processor;
    std::unique_ptr<QVL::Veldt3KEditor> editor;
};
