#include "Veldt3KProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

class GestureSpy : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.emplace_back (index, value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }
    std::vector<int> begins, ends;
    std::vector<std::pair<int, float>> changes;
};

class ParameterLinkTest : public ::testing::Test
{
protected:
    void SetUp() override { processor.addListener (&spy); }
    void TearDown() override { processor.removeListener (&spy); }

    // The id must match exactly, including the two trailing spaces in "Output  ", since the
    // returned pointer is dereferenced without a check.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
    void set (const char* id, float v) { param (id).setValueNotifyingHost (v); }
    float get (const char* id) { return param (id).getValue(); }

    juce::ScopedJuceInitialiser_GUI juce;
    QVL::Veldt3KProcessor processor;
    ParameterLink& link = *processor.inputOutputLink;
    GestureSpy spy;
};

TEST_F (ParameterLinkTest, InactiveLinkOnlyRecordsValues)
{
    set ("Input", 0.7f);
    EXPECT_FLOAT_EQ (get ("Output  "), 0.5f);
    EXPECT_FLOAT_EQ (link.lastValues[0], 0.7f);
    EXPECT_TRUE (spy.begins.empty());
}

TEST_F (ParameterLinkTest, OppositeDeltaMovesTheOtherWithinItsOwnGesture)
{
    // In the third row Input rises by 0.4, so Output would reach -0.2 and stops at 0.0.
    const struct
    {
        const char *moved, *other;
        float otherStart, from, to, expectedOther;
    } cases[] = {
        { "Input", "Output  ", 0.5f, 0.5f, 0.6f, 0.4f },
        { "Output  ", "Input", 0.3f, 0.5f, 0.8f, 0.0f },
        { "Input", "Output  ", 0.2f, 0.5f, 0.9f, 0.0f },
        { "Output  ", "Input", 0.9f, 0.5f, 0.4f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.moved) + " " + juce::String (c.from) + " -> " + juce::String (c.to));
        // With the link off the start values do not push each other, yet "from" is recorded as the
        // base of the next delta.
        link.active = false;
        set (c.other, c.otherStart);
        set (c.moved, c.from);
        spy.begins.clear();
        spy.ends.clear();

        link.active = true;
        set (c.moved, c.to);
        link.active = false;

        EXPECT_NEAR (get (c.other), c.expectedOther, 1e-6);
        EXPECT_NEAR (get (c.moved), c.to, 1e-6) << "a link must not bounce the change back";
        const int otherIndex = juce::String (c.other) == "Input" ? 9 : 10;
        // setValueNotifyingHost opens no gesture itself, so the single entry comes from the link's
        // move of the other parameter.
        EXPECT_EQ (spy.begins, std::vector<int> { otherIndex });
        EXPECT_EQ (spy.ends, std::vector<int> { otherIndex });
        EXPECT_NEAR (link.lastValues[0], get ("Input"), 1e-6);
        EXPECT_NEAR (link.lastValues[1], get ("Output  "), 1e-6);
    }
}

TEST_F (ParameterLinkTest, OvershootBeyondTheRangeIsNotRemembered)
{
    set ("Output  ", 0.2f);
    link.active = true;
    spy.changes.clear();
    set ("Input", 0.9f);
    EXPECT_FLOAT_EQ (get ("Output  "), 0.0f);
    const auto heard = std::find_if (spy.changes.begin(), spy.changes.end(), [] (auto& c)
                                     { return c.first == 10; });
    ASSERT_NE (heard, spy.changes.end());
    EXPECT_EQ (heard->second, 0.0f) << "the host hears the value Output took, not the target -0.2";

    set ("Input", 0.8f);
    EXPECT_NEAR (get ("Output  "), 0.1f, 1e-6);
}

TEST_F (ParameterLinkTest, SameDeltaAndCopyModes)
{
    ParameterLink same (processor.parameters, "Bass", "Mid", ParameterLink::sameDelta);
    same.active = true;
    set ("Bass", 0.6f);
    EXPECT_NEAR (get ("Mid"), 0.6f, 1e-6);
    same.active = false;

    // Copy takes the value, not the step: Mix goes from 1.0 to 0.3, where a step of -0.2 would
    // give 0.8.
    ParameterLink copy (processor.parameters, "Treble", "Mix", ParameterLink::copy);
    copy.active = true;
    set ("Treble", 0.3f);
    EXPECT_NEAR (get ("Mix"), 0.3f, 1e-6);
}

TEST_F (ParameterLinkTest, ProgramChangesGoThroughAnActiveLink)
{
    // A new processor ignores its first program change; clearing the flag lets the next call
    // apply.
    processor.ignoreNextProgramChange = false;
    link.active = true;
    processor.setCurrentProgram (1); // Input 0.171016, then Output 0.839516

    // Input's step down moves Output up to 0.828984; Output's own step of
    // +0.010532 then moves Input the other way.
    EXPECT_NEAR (get ("Output  "), 0.839516f, 1e-6);
    EXPECT_NEAR (get ("Input"), 0.171016f - (0.839516f - 0.828984f), 1e-5);

    link.active = false;
    processor.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (get ("Input"), 0.5f);
    EXPECT_FLOAT_EQ (link.lastValues[0], 0.5f);
    EXPECT_FLOAT_EQ (link.lastValues[1], 0.5f);
}

} // namespace
