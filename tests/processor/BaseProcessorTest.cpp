#include "SpineTestPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using QVL::BaseProcessor;
using QVL::Testing::SpineTestProcessor;

namespace
{

/** Stands in for the product DSP and records what the processor hands it. */
class RecordingDsp : public QVL::BaseDsp
{
public:
    RecordingDsp() { latencySamples = 32; }

    struct Prepare
    {
        double rate;
        int block, ins, outs;
    };

    void prepare (double rate, int32_t block, int32_t ins, int32_t outs) override { prepares.push_back ({ rate, block, ins, outs }); }
    void setParameter (int32_t index, float value) override { sent.emplace_back (index, value); }
    void process (int32_t, float* const*, float* const*) override { ++blocks; }
    void process (int32_t, double* const*, double* const*) override { ++blocks; }
    void processBypassed (int32_t, float* const*, float* const*) override { ++bypassedBlocks; }
    void processBypassed (int32_t, double* const*, double* const*) override { ++bypassedBlocks; }
    double getMeterValue (int32_t) override { return 0.0; }

    std::vector<Prepare> prepares;
    std::vector<std::pair<int, float>> sent;
    int blocks = 0, bypassedBlocks = 0;
};

class LatencyListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyNotices;
    }
    int latencyNotices = 0;
};

/** The fixture processor with its DSP swapped for the recorder. */
class SpineTest : public ::testing::Test
{
protected:
    // The processor holds its DSP by an owning raw pointer, so the one it was built with is
    // deleted before the recorder takes its place.
    void SetUp() override
    {
        delete processor.dsp;
        processor.dsp = &recorder;
        processor.addListener (&listener);
    }

    // The recorder is a member of the fixture and must not reach the processor's destructor, which
    // calls delete on its DSP. Members are destroyed in reverse order, so the listener and the
    // recorder would also be gone before the processor; both links are cut here while everything
    // is alive.
    void TearDown() override
    {
        processor.removeListener (&listener);
        processor.dsp = new QVL::Testing::DelayGainDsp(); // the fixture deletes what it holds
    }

    void runBlock()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    void setRaw (const char* id, float normalised) { processor.parameters.getParameter (id)->setValueNotifyingHost (normalised); }

    // Declared first so that JUCE is initialised before the processor is built and shut down after
    // it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    SpineTestProcessor processor;
    RecordingDsp recorder;
    LatencyListener listener;
    juce::MidiBuffer midi;
};

TEST_F (SpineTest, FreshProcessorAnswersItsConstants)
{
    EXPECT_EQ (processor.getName(), "Veldt-3K");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.lastSampleRate.load(), 0.0);
    EXPECT_TRUE (processor.ignoreNextProgramChange);
    EXPECT_FALSE (processor.forceParameterResync);
    EXPECT_EQ (processor.numParameters, 2);
}

TEST_F (SpineTest, FirstPrepareArmsProgramSwallowAndPublishesLatencyOnce)
{
    processor.ignoreNextProgramChange = false;
    processor.prepareToPlay (44100.0, 512);

    EXPECT_TRUE (processor.ignoreNextProgramChange);
    EXPECT_FALSE (processor.forceParameterResync);
    EXPECT_EQ (processor.lastSampleRate.load(), 44100.0);
    EXPECT_EQ (processor.lastBlockSize.load(), 512);
    EXPECT_EQ (processor.lastNumInputChannels.load(), 2);
    EXPECT_EQ (processor.lastNumOutputChannels.load(), 2);
    ASSERT_EQ (recorder.prepares.size(), 1u);
    EXPECT_EQ (recorder.prepares[0].rate, 44100.0);
    EXPECT_EQ (recorder.prepares[0].block, 512);
    EXPECT_EQ (recorder.prepares[0].ins, 2);
    EXPECT_EQ (recorder.prepares[0].outs, 2);
    EXPECT_EQ (processor.getLatencySamples(), 32);
    EXPECT_EQ (listener.latencyNotices, 1);

    runBlock();
    EXPECT_TRUE (recorder.sent.empty()) << "parameters still at their defaults must not be sent";

    processor.prepareToPlay (44100.0, 512);
    EXPECT_FALSE (processor.forceParameterResync);
    EXPECT_FALSE (processor.ignoreNextProgramChange) << "only the first prepare arms the program swallow";
    EXPECT_EQ (listener.latencyNotices, 1);
}

struct StreamChange
{
    const char* what;
    double rate;
    int block;
    bool mono;
    bool resync;
};

TEST_F (SpineTest, ChangedStreamForcesOneFullResync)
{
    const double rate = 44100.0;
    const StreamChange cases[] = {
        { "same", rate, 512, false, false },
        { "one ulp above", std::nextafter (rate, 1e9), 512, false, false },
        { "two ulps above", std::nextafter (std::nextafter (rate, 1e9), 1e9), 512, false, true },
        { "new rate", 48000.0, 512, false, true },
        { "new block size", rate, 256, false, true },
        { "mono layout", rate, 512, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.setBusesLayout ({ { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } });
        processor.prepareToPlay (rate, 512);
        runBlock();
        recorder.sent.clear();

        if (c.mono)
            processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });

        processor.prepareToPlay (c.rate, c.block);
        EXPECT_EQ ((bool) processor.forceParameterResync, c.resync);
        EXPECT_FALSE (processor.ignoreNextProgramChange) << "only the first prepare arms the program swallow";

        runBlock();
        EXPECT_EQ (recorder.sent.size(), c.resync ? 2u : 0u);
        EXPECT_FALSE (processor.forceParameterResync);

        recorder.sent.clear();
        runBlock();
        EXPECT_TRUE (recorder.sent.empty());
    }
}

TEST_F (SpineTest, OnlyChangesOfAtLeastOneTenThousandthAreSent)
{
    // The difference and the threshold are single precision: 0.0001f is a
    // little below 0.0001 in double, so 0 -> 0.0001f is sent only that way.
    const struct
    {
        float from, to;
        bool sent;
    } cases[] = {
        { 0.5f, 0.50005f, false },
        { 0.5f, 0.5001f, true },
        { 0.0f, 0.0001f, true },
        { 0.0f, 0.0000999f, false },
        { 0.0001f, 0.0f, true },
        { 1.0f, 0.9999f, true },
    };

    processor.prepareToPlay (44100.0, 64);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from, 7) + " -> " + juce::String (c.to, 7));
        setRaw ("Gain", c.from);
        runBlock();
        ASSERT_EQ (processor.lastParameterValues[0], c.from);
        recorder.sent.clear();

        setRaw ("Gain", c.to);
        runBlock();

        if (c.sent)
        {
            ASSERT_EQ (recorder.sent.size(), 1u);
            EXPECT_EQ (recorder.sent[0], std::make_pair (0, c.to));
            EXPECT_EQ (processor.lastParameterValues[0], c.to);
        }
        else
        {
            EXPECT_TRUE (recorder.sent.empty());
            EXPECT_EQ (processor.lastParameterValues[0], c.from) << "the last sent value stays";
        }
    }

    recorder.sent.clear();
    setRaw ("Mode", 1.0f);
    runBlock();
    ASSERT_EQ (recorder.sent.size(), 1u);
    EXPECT_EQ (recorder.sent[0], std::make_pair (1, 1.0f)) << "a choice is sent as its index";
}

TEST_F (SpineTest, NotANumberIsNeverSentEvenByAForcedResync)
{
    processor.prepareToPlay (44100.0, 64);
    runBlock();
    processor.parameters.getParameter ("Gain")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    // Confirms that the NaN really reached the stored value; if it were clamped on the way, the
    // rest would prove nothing.
    ASSERT_TRUE (std::isnan (processor.parameterValues[0]->load()));

    runBlock();
    processor.prepareToPlay (48000.0, 64);
    runBlock();

    ASSERT_EQ (recorder.sent.size(), 1u);
    EXPECT_EQ (recorder.sent[0].first, 1) << "only the finite parameter is resent";
}

TEST_F (SpineTest, ProgramSwallowFlagIsClearedByBlocksButNotByBypassedBlocks)
{
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    // A bypassed block reaches the DSP but leaves the flag armed, so a program change after it is
    // still swallowed.
    processor.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (processor.ignoreNextProgramChange);
    EXPECT_EQ (recorder.bypassedBlocks, 1);

    runBlock();
    EXPECT_FALSE (processor.ignoreNextProgramChange);
}

TEST (SpineLayout, AcceptsOnlyEqualMonoOrStereoMainBuses)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SpineTestProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();
    // Three channels each way: matching input and output is not enough when the layout is neither
    // mono nor stereo.
    const auto lcr = juce::AudioChannelSet::createLCR();

    const struct
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    } cases[] = {
        { stereo, stereo, true },
        { mono, mono, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { disabled, stereo, false },
        { stereo, disabled, false },
        { lcr, lcr, false },
    };

    for (const auto& c : cases)
    {
        BaseProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (SpineStreamComparison, ApproximatelyEqualFollowsTheDoubleRule)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (BaseProcessor::approximatelyEqual (44100.0, std::nextafter (44100.0, 0.0)));
    EXPECT_FALSE (BaseProcessor::approximatelyEqual (44100.0, 44100.0 * (1.0 + 4.0 * DBL_EPSILON)));
    // A purely relative tolerance shrinks to almost nothing near 0, so accepting the smallest
    // normal double takes an absolute one.
    EXPECT_TRUE (BaseProcessor::approximatelyEqual (0.0, DBL_MIN));
    EXPECT_TRUE (BaseProcessor::approximatelyEqual (-48000.0, std::nextafter (-48000.0, 0.0)));
    EXPECT_TRUE (BaseProcessor::approximatelyEqual (inf, inf));
    // A tolerance scaled by infinity would accept any finite number, so infinity has to match by
    // equality alone.
    EXPECT_FALSE (BaseProcessor::approximatelyEqual (inf, 1e308));
    // NaN equals nothing, itself included, so a NaN rate compares as different even from itself.
    EXPECT_FALSE (BaseProcessor::approximatelyEqual (nan, nan));
}

//==============================================================================
/** The fixture with its real delay DSP: audio through the spine. */
class SpineAudioTest : public ::testing::Test
{
protected:
    juce::AudioBuffer<float> impulseBlock (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, -0.5f);
        return buffer;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    SpineTestProcessor processor;
    juce::MidiBuffer midi;
};

TEST_F (SpineAudioTest, BypassBeforePrepareIsTheFrameworksPassThrough)
{
    auto buffer = impulseBlock (64);
    // Before prepareToPlay the impulse stays at frame 0 and does not pick up the DSP's 32 samples
    // of delay.
    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 0), -0.5f);
}

TEST_F (SpineAudioTest, BypassAfterPrepareKeepsTheLatency)
{
    processor.prepareToPlay (44100.0, 64);
    auto buffer = impulseBlock (64);
    processor.processBlockBypassed (buffer, midi);

    // The block is longer than the delay, so the impulse put in at frame 0 shows up in the same
    // block at frame 32.
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), i == 32 ? 1.0f : 0.0f) << i;
        EXPECT_EQ (buffer.getSample (1, i), i == 32 ? -0.5f : 0.0f) << i;
    }
}

TEST_F (SpineAudioTest, ProcessedAndBypassedBlocksShareOneDelayLine)
{
    processor.prepareToPlay (44100.0, 16);
    juce::AudioBuffer<double> buffer (2, 16);
    std::vector<double> out;

    // With a separate delay line per path, the processed one would have taken in just block 0 when
    // block 2 arrives, and block 2 would give zeros instead of 1 to 16.
    for (int block = 0; block < 4; ++block)
    {
        // The ramp runs from 1 to 64 and never holds 0, so silence from the empty delay can be
        // told from data.
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, block * 16 + i + 1);

        if (block % 2 == 0)
            processor.processBlock (buffer, midi);
        else
            processor.processBlockBypassed (buffer, midi);

        for (int i = 0; i < 16; ++i)
            out.push_back (buffer.getSample (0, i));
    }

    // Frame 32 gives 1 and frame 63 gives 32. The default gain of 1 and the Straight mode make
    // both paths return the delayed input unchanged.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (out[(size_t) i], i < 32 ? 0.0 : i - 31) << i;
}

TEST_F (SpineAudioTest, ProgramsAreClampedAndTheFirstCallIsSwallowed)
{
    auto* gain = processor.parameters.getParameter ("Gain");
    // A fresh processor has its swallow flag set, so this call is dropped and program 0 stays.
    processor.setCurrentProgram (1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (gain->getValue(), 1.0f);

    // 99 is clamped to the last program, 1, whose gain is 0.5; that it takes effect also shows the
    // flag was used up without a block having run.
    processor.setCurrentProgram (99);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (gain->getValue(), 0.5f);

    processor.setCurrentProgram (-1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (-1), "Unity");
    EXPECT_EQ (processor.getProgramName (99), "Half Inverted");
}

} // namespace
