/*
 * Runs audio blocks, parameter changes, state saves and restores and program changes on several
 * threads at once, then checks what they leave behind. Each test hands its jobs to one runner,
 * which loops them on worker threads while the test's own thread pumps messages, and returns once
 * the workers are joined. The checks after that are single-threaded: parameter values within
 * range, the link idle and still working, and in the larger test a state that survives a save and
 * a restore.
 */
#include "Veldt3KProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace juce
{
// The message loop's single step on Linux; JUCE uses it for its own modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

using Clock = std::chrono::steady_clock;

/** Runs each job in a loop on its own thread until the time is up, while this
    (the message) thread dispatches messages, the parameter state's timer
    among them. */
void runTogether (const std::vector<std::function<void (std::mt19937&)>>& jobs, std::chrono::milliseconds duration)
{
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;

    // Seeds are 1, 2, 3 and so on, so a job draws the same numbers in each run even though the
    // interleaving differs. The threads hold references into jobs and to stop, which is sound
    // because they are joined before this function returns.
    for (size_t k = 0; k < jobs.size(); ++k)
        threads.emplace_back ([&stop, &job = jobs[k], seed = (unsigned) k + 1]
                              {
                                  std::mt19937 random (seed);
                                  while (! stop.load())
                                      job (random); });

    const auto end = Clock::now() + duration;

    // The sleep applies only when no message was waiting, so a full queue is drained without delay
    // and an empty one does not spin.
    while (Clock::now() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Must come before the joins, or the loops would never end. A job already under way still runs
    // to its end.
    stop = true;

    for (auto& thread : threads)
        thread.join();
}

float uniform (std::mt19937& random) { return std::uniform_real_distribution<float> (0.0f, 1.0f) (random); }

class ProcessorThreadTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (int index) { return *processor.parameters.getParameter (processor.parameterIds[index]); }

    // A NaN fails both comparisons, so it is reported like a value outside the range.
    void expectEveryValueInRange()
    {
        for (int i = 0; i < processor.numParameters; ++i)
        {
            const auto raw = processor.parameterValues[i]->load();
            const auto range = parameter (i).getNormalisableRange();
            EXPECT_TRUE (raw >= range.start && raw <= range.end) << processor.parameterIds[i] << " = " << raw;
        }
    }

    /** With the threads gone, the link still moves Output against Input. */
    void expectLinkStillWorks()
    {
        auto& link = *processor.inputOutputLink;
        // The link is off while both are set to 0.5, so the second call cannot push the first
        // away. With it on, Input rising by 0.1 to 0.6 must take Output down by 0.1 to 0.4.
        link.active = false;
        parameter (9).setValueNotifyingHost (0.5f);
        parameter (10).setValueNotifyingHost (0.5f);
        link.active = true;
        parameter (9).setValueNotifyingHost (0.6f);
        link.active = false;
        EXPECT_NEAR (parameter (10).getValue(), 0.4f, 1e-6);
    }

    // Declared before the processor, so JUCE is initialised before the processor is built and shut
    // down after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    QVL::Veldt3KProcessor processor;
};

TEST_F (ProcessorThreadTest, InputAndOutputMovedOnTwoThreadsWithTheLinkActive)
{
    processor.inputOutputLink->active = true;
    auto& input = parameter (9);
    auto& output = parameter (10);

    runTogether ({ [&input] (std::mt19937& random)
                   { input.setValueNotifyingHost (uniform (random)); },
                   [&output] (std::mt19937& random)
                   { output.setValueNotifyingHost (uniform (random)); } },
                 std::chrono::milliseconds (500));

    EXPECT_FALSE (processor.inputOutputLink->updating) << "the propagation must release its claim";
    expectEveryValueInRange();
    expectLinkStillWorks();
}

TEST_F (ProcessorThreadTest, BlocksRunWhileHostThreadsAutomateSaveRestoreAndChangePrograms)
{
    processor.setPlayConfigDetails (2, 2, 44100.0, 64);
    processor.prepareToPlay (44100.0, 64);
    processor.inputOutputLink->active = true;

    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };
    // Only the audio job touches the buffer and the MIDI data, so they need no lock; the two
    // results beside them are atomic.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    auto audio = [&] (std::mt19937& random)
    {
        // The block is processed in place, so fresh noise between -0.5 and 0.5 replaces the
        // previous output each time.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (c, i, uniform (random) - 0.5f);

        processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    allFinite = false;

        ++blocks;
    };

    auto automation = [this] (std::mt19937& random)
    {
        for (int i = 0; i < processor.numParameters; ++i)
            parameter (i).setValueNotifyingHost (uniform (random));
    };

    auto state = [this] (std::mt19937&)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    };

    auto programs = [this] (std::mt19937& random)
    { processor.setCurrentProgram ((int) (random() % 13)); };

    auto linked = [this] (int index)
    {
        return [this, index] (std::mt19937& random)
        { parameter (index).setValueNotifyingHost (uniform (random)); };
    };

    // Parameters 9 and 10 are written by the sweep over all parameters and by their own jobs,
    // while restores and program changes run against them.
    runTogether ({ audio, automation, state, programs, linked (9), linked (10) }, std::chrono::milliseconds (1500));

    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (allFinite) << "every block's output stays finite";
    expectEveryValueInRange();
    expectLinkStillWorks();

    // The state still round-trips once the threads are gone.
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    std::vector<float> saved;
    for (int i = 0; i < processor.numParameters; ++i)
        saved.push_back (processor.parameterValues[i]->load());

    // Moves parameter 6 by at least 0.4, for example from 0.5 to 0.1, so the restore has a
    // difference to undo.
    parameter (6).setValueNotifyingHost (parameter (6).getValue() < 0.5f ? 0.9f : 0.1f);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (int i = 0; i < processor.numParameters; ++i)
        EXPECT_EQ (processor.parameterValues[i]->load(), saved[(size_t) i]) << processor.parameterIds[i];
}

} // namespace
