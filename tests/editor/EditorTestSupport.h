#pragma once

#include "Veldt3KEditor.h"
#include "Veldt3KProcessor.h"

#include <gtest/gtest.h>

#include <memory>

/** Shared ground of the editor tests. The whole executable runs with JUCE's
    GUI initialised on the main thread, under a private X server, with HOME
    pointing at a temporary folder, so the user's settings are never touched. */
namespace EditorTest
{
/** Runs the message loop for about this long: timers, async calls, repaints. */
void pumpMessages (int milliseconds);

/** The temporary home folder that the tests run in. */
juce::File home();

/** The per-user settings file the editor reads and writes. */
juce::File settingsFile();

/** The component drawn into an image at its own size and scale 1. */
juce::Image render (juce::Component& component);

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
