/*
 * Pins down what a host sees of the processor when it is used from one thread: its parameters and
 * their texts, its programs, and the binary chunk that holds its state. Each test gets a new
 * processor from the fixture, whose helpers address parameters by index and read their raw values.
 * A new processor ignores its first program change, so tests that are about something else clear
 * that flag before they select a program. The chunk tests build their input by hand from text, a
 * length field and a magic, then compare the raw values before and after loading.
 */
#include "Veldt3KProcessor.h"

#include <gtest/gtest.h>

#include <random>

using QVL::Veldt3KProcessor;

namespace
{

/** Counts what the host would hear of parameter changes and gestures. */
class HostSpy : public juce::AudioProcessorListener
{
public:
    // Keeps each notification in order of arrival, repeats included, so a test can count calls as
    // well as inspect them.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.emplace_back (index, value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }

    std::vector<std::pair<int, float>> changes;
    std::vector<int> begins, ends;
};

class ProductTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (int index) { return *processor.parameters.getParameter (processor.parameterIds[index]); }
    juce::String text (int index) { return parameter (index).getCurrentValueAsText(); }
    float raw (int index) { return processor.parameterValues[index]->load(); }

    // Sends one silent stereo block of 64 samples through the processor, the block size the tests
    // prepare it with.
    void runBlock()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    std::vector<float> rawValues()
    {
        std::vector<float> values;
        for (int i = 0; i < processor.numParameters; ++i)
            values.push_back (raw (i));
        return values;
    }

    /** Every parameter away from its default, so that a reset shows. */
    void setNonDefaultValues()
    {
        // In index order and normalised from 0 to 1, so the 1 for parameter 3 selects its last
        // choice, raw value 2. Parameters 9 and 10 keep the values given here because the link
        // starts inactive.
        const float values[] = { 0, 0, 0, 1, 0, 0.3f, 0.9f, 0.1f, 0.8f, 0.2f, 0.7f };

        for (int i = 0; i < processor.numParameters; ++i)
            parameter (i).setValueNotifyingHost (values[i]);

        // On a new processor lastParameterValues holds the defaults, so this proves that each
        // entry above really differs from its default.
        for (int i = 0; i < processor.numParameters; ++i)
            ASSERT_NE (raw (i), processor.lastParameterValues[i]) << processor.parameterIds[i];
    }

    // Has to stay ahead of the processor: members are built in this order and destroyed in
    // reverse, so JUCE is running for the processor's whole life.
    juce::ScopedJuceInitialiser_GUI juce;
    Veldt3KProcessor processor;
};

//==============================================================================
TEST_F (ProductTest, RegistersElevenParametersAtTheirDefaults)
{
    // The row number is the parameter index used throughout these tests. The two trailing blanks
    // in the last id belong to it and are also written to the chunk, so trimming them would break
    // the lookup of stored values.
    const struct
    {
        const char* id;
        float defaultRaw;
        bool meta;
        const char* defaultText;
    } expected[] = {
        { "Power", 1, false, "On" },
        { "Phase", 1, false, "In" },
        { "MicLine", 1, false, "Line" },
        { "Tube", 0, false, "Tube A" },
        { "Bias", 1, false, "High" },
        { "Mix", 1, false, "100. %" },
        { "Bass", 0.5f, false, "0.00 dB" },
        { "Mid", 0.5f, false, "0.00 dB" },
        { "Treble", 0.5f, false, "0.00 dB" },
        { "Input", 0.5f, true, "0.0" },
        { "Output  ", 0.5f, true, "0.0" },
    };

    ASSERT_EQ (processor.numParameters, 11);
    ASSERT_EQ (processor.getParameters().size(), 11);

    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        EXPECT_EQ (processor.parameterIds[i], expected[i].id);
        EXPECT_EQ (parameter (i).getName (100), expected[i].id);
        EXPECT_EQ (raw (i), expected[i].defaultRaw);
        EXPECT_EQ (processor.lastParameterValues[i], expected[i].defaultRaw);
        EXPECT_EQ (parameter (i).isMetaParameter(), expected[i].meta);
        EXPECT_TRUE (parameter (i).isAutomatable());
        EXPECT_EQ (text (i), expected[i].defaultText);
    }
}

TEST_F (ProductTest, ChoiceParametersTakeTheirOwnTexts)
{
    auto& tube = parameter (3);
    // getValueForText returns a normalised value, which is what setValueNotifyingHost takes. The
    // third of three choices is 1.0 normalised and 2 raw.
    tube.setValueNotifyingHost (tube.getValueForText ("Tube C"));
    EXPECT_EQ (raw (3), 2.0f);

    // Halfway through the raw range of 0 to 2 lies 1, the middle choice.
    tube.setValueNotifyingHost (0.5f);
    EXPECT_EQ (text (3), "Tube B");
    EXPECT_EQ (tube.getValue(), 0.5f);
}

TEST_F (ProductTest, TypedTextIsLimitedToTheRange)
{
    auto& input = parameter (9);
    // The typed number is on the displayed scale, not the raw one. 20 lies beyond the top and ends
    // at raw 1, a hugely negative number ends at raw 0, and text without a number gives 0.5, the
    // position displayed as 0.0.
    input.setValueNotifyingHost (input.getValueForText ("20"));
    EXPECT_EQ (raw (9), 1.0f);
    input.setValueNotifyingHost (input.getValueForText ("-1e999"));
    EXPECT_EQ (raw (9), 0.0f);
    input.setValueNotifyingHost (input.getValueForText ("n/a"));
    EXPECT_EQ (raw (9), 0.5f);
}

TEST_F (ProductTest, ParameterStateHasTheStoredRootAndOneChildPerParameter)
{
    EXPECT_EQ (processor.parameters.state.getType().toString(), "OK");
    EXPECT_EQ (processor.parameters.state.getNumChildren(), 11);
    EXPECT_EQ (processor.getNumPrograms(), 13);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    ASSERT_NE (processor.dsp, nullptr);
    EXPECT_EQ (processor.dsp->latencySamples, 32);
    ASSERT_NE (processor.inputOutputLink, nullptr);
    EXPECT_FALSE (processor.inputOutputLink->active);
    // Both ends are registered, so the link can be found from either parameter.
    EXPECT_EQ (processor.parameterLinks.count (9), 1u);
    EXPECT_EQ (processor.parameterLinks.count (10), 1u);
}

//==============================================================================
TEST_F (ProductTest, ProgramNamesAreTheFactoryTable)
{
    const char* names[] = { "Default", "Dense Vocals", "VintageVocals", "Harsh Vocals", "Brass On Top",
                            "Smooth Organ", "Screamy Rhodes", "Fresh Drums", "Crushed Drums", "Grumpy Bass",
                            "Hitville Bass", "Buss Heating", "Buss Revival" };

    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (processor.getProgramName (i), names[i]);

    // Indices outside 0 to 12 give the nearest end of the table instead of an empty name.
    EXPECT_EQ (processor.getProgramName (-1), "Default");
    EXPECT_EQ (processor.getProgramName (99), "Buss Revival");

    // Renaming is accepted as a call but has no effect; the names are fixed.
    processor.changeProgramName (2, "Renamed");
    EXPECT_EQ (processor.getProgramName (2), "VintageVocals");
}

TEST_F (ProductTest, FirstProgramChangesAfterConstructionAndFirstPrepareAreSwallowed)
{
    // The swallowed call leaves both the program number and the parameters alone, and uses up the
    // flag, so the identical call below takes effect.
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (text (2), "Line");
    EXPECT_FALSE (processor.ignoreNextProgramChange);

    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    // The first prepare arms the flag once more, although the change after construction has
    // already been used up.
    processor.prepareToPlay (44100.0, 64);
    processor.setCurrentProgram (1);
    EXPECT_EQ (processor.getCurrentProgram(), 5) << "swallowed again after the first prepare";

    runBlock();
    processor.setCurrentProgram (1);
    EXPECT_EQ (processor.getCurrentProgram(), 1);

    // Only the first prepare arms the flag; from here on program changes apply at once, whatever
    // the sample rate.
    processor.prepareToPlay (48000.0, 64);
    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.getCurrentProgram(), 2) << "a later prepare swallows nothing";
}

TEST_F (ProductTest, StateRestoreLeavesTheProgramSwallowAlone)
{
    const auto chunk = saveState();

    // Checked with the flag set and, further down, with it cleared: a restore must neither use it
    // up nor arm it again.
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (processor.ignoreNextProgramChange);
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0) << "the first program change after construction is swallowed after a restore too";

    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_FALSE (processor.ignoreNextProgramChange);
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
}

TEST_F (ProductTest, ProgramIndicesAreClamped)
{
    // With the flag still set, the request for -1 would be swallowed and program 0 would remain
    // current, so that case would pass without reaching the clamp.
    processor.ignoreNextProgramChange = false;

    // Pairs of requested and resulting program. With 13 programs the last index is 12, so 13 is
    // the first request to be pulled back.
    const std::pair<int, int> cases[] = { { -1, 0 }, { 13, 12 }, { 1000, 12 }, { 7, 7 } };

    for (const auto& [requested, applied] : cases)
    {
        processor.setCurrentProgram (requested);
        EXPECT_EQ (processor.getCurrentProgram(), applied) << requested;
    }
}

TEST_F (ProductTest, ProgramsSetEveryParameterWithoutGestures)
{
    HostSpy spy;
    // The processor outlives this local spy, so the spy has to be removed again before the test
    // ends.
    processor.addListener (&spy);
    processor.ignoreNextProgramChange = false;

    // Texts are in parameter order. Program 0 is not the state after construction: it sets Phase
    // to Out and MicLine to Mic, where the defaults are In and Line.
    const struct
    {
        int program;
        std::vector<const char*> texts;
    } cases[] = {
        { 0, { "On", "Out", "Mic", "Tube A", "High", "100. %", "0.00 dB", "0.00 dB", "0.00 dB", "0.0", "0.0" } },
        { 1, { "On", "In", "Mic", "Tube A", "Low", "100. %", "4.12 dB", "0.22 dB", "4.21 dB", "-9.", "10." } },
        { 10, { "On", "In", "Line", "Tube C", "High", "100. %", "3.94 dB", "4.18 dB", "-7.8 dB", "0.0", "0.1" } },
    };

    for (const auto& c : cases)
    {
        // Without clearing, the count would add up over the programs: 11, then 22, then 33.
        spy.changes.clear();
        processor.setCurrentProgram (c.program);

        for (int i = 0; i < 11; ++i)
            EXPECT_EQ (text (i), c.texts[(size_t) i]) << "program " << c.program << ", parameter " << i;

        EXPECT_EQ (spy.changes.size(), 11u) << "every parameter is announced, equal or not";
    }

    EXPECT_TRUE (spy.begins.empty());
    EXPECT_TRUE (spy.ends.empty());
    processor.removeListener (&spy);
}

//==============================================================================
TEST_F (ProductTest, FreshChunkHasTheDocumentedLayout)
{
    const auto chunk = saveState();
    const auto* bytes = static_cast<const uint8_t*> (chunk.getData());
    const auto size = chunk.getSize();

    // Nine bytes is the framing alone: four of magic, four of length and one closing zero. The
    // reads below rely on more than that being there.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    // The length is stored with its lowest byte first and counts only the text, so a text of 300
    // bytes makes a chunk of 309.
    const uint32_t length = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    EXPECT_EQ (length, size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), (size_t) length);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OK>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"Output  \" value=\"0.5\"/>")) << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 11);
    for (auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), "PARAM");
}

TEST_F (ProductTest, StateRoundTripRestoresEveryValue)
{
    processor.ignoreNextProgramChange = false;
    processor.setCurrentProgram (8);
    const auto saved = rawValues();
    const auto chunk = saveState();

    // Moves the processor to other values first; the assertion after it makes sure the restore has
    // something to bring back.
    processor.setCurrentProgram (3);
    ASSERT_NE (rawValues(), saved);

    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (rawValues(), saved);
    EXPECT_EQ (processor.getCurrentProgram(), 3) << "the program number is not part of the state";
}

/** A chunk in the stored layout around raw text bytes (which need not be
    UTF-8), with an optional length field and magic. */
juce::MemoryBlock chunkOfBytes (const std::string& text, int64_t lengthField = -1, const char* magic = "VC2!")
{
    juce::MemoryBlock block (magic, 4);
    // A negative argument means the true text size; anything else is written as given, so a test
    // can make the field lie. 0xfffffff0 arrives here as a positive 64-bit number and keeps its 32
    // bits, which a reader using signed 32-bit numbers sees as -16.
    const auto n = (uint32_t) (lengthField >= 0 ? lengthField : (int64_t) text.size());
    // Lowest byte first, independent of the machine: a size of 300 becomes 0x2c, 0x01, 0, 0.
    const uint8_t le[4] = { (uint8_t) n, (uint8_t) (n >> 8), (uint8_t) (n >> 16), (uint8_t) (n >> 24) };
    block.append (le, 4);
    block.append (text.data(), text.size());
    // Appends the zero byte that closes the text and that the length field leaves out.
    block.append ("", 1);
    return block;
}

juce::MemoryBlock makeChunk (const juce::String& text, int64_t lengthField = -1, const char* magic = "VC2!")
{
    return chunkOfBytes (text.toStdString(), lengthField, magic);
}

const juce::String bassOnly = R"(<?xml version="1.0" encoding="UTF-8"?> <OK><PARAM id="Bass" value="0.9"/></OK>)";

/** The chunk of a text with bytes inserted before a marker. */
juce::MemoryBlock withBytes (const juce::String& text, const char* marker, std::initializer_list<uint8_t> bytes)
{
    // The bytes go in before the first occurrence of the marker, which must exist, as insert
    // throws when find returns npos. Working on a std::string keeps invalid UTF-8 as it is, and
    // the length field counts the inserted bytes.
    auto raw = text.toStdString();
    raw.insert (raw.find (marker), std::string (bytes.begin(), bytes.end()));
    return chunkOfBytes (raw);
}

TEST_F (ProductTest, MalformedChunksChangeNothing)
{
    // Starts away from the defaults, so a chunk that wrongly reset the parameters would show up as
    // well as one that loaded values.
    setNonDefaultValues();
    const auto before = rawValues();
    const auto valid = makeChunk (bassOnly);
    const juce::String twoParams = R"(<?xml version="1.0"?> <OK><PARAM id="Bass" value="0.6"/><PARAM id="Mid" value="0.4"/></OK>)";

    // The framework's XML reader hangs on some text that is not UTF-8; any such
    // text counts as text that does not parse.
    const auto hang = chunkOfBytes ("<OK><A v=\"\xef\"/><B\xa3\xa6/></OK>");
    // 25 bytes of text plus 9 of framing; this catches an edit or an escape sequence that changes
    // the bytes by accident.
    ASSERT_EQ (hang.getSize(), 34u);

    // In the rows built from twoParams the Bass entry stands intact ahead of the damage. Bass is
    // at 0.9 here, so a reader that applied entries until it met the bad bytes would move it to
    // 0.6 and fail. The truncated row keeps its original length field, which then promises more
    // text than the chunk holds.
    const struct
    {
        const char* what;
        juce::MemoryBlock chunk;
    } cases[] = {
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "other magic", makeChunk (bassOnly, -1, "VC1!") },
        { "zero length", makeChunk (bassOnly, 0) },
        { "negative length", makeChunk (bassOnly, 0xfffffff0) },
        { "not XML", makeChunk ("Bass = 0.9") },
        { "other root", makeChunk (R"(<?xml version="1.0"?> <STATE><PARAM id="Bass" value="0.9"/></STATE>)") },
        { "truncated XML", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "reader hang", hang },
        { "stray continuation byte", withBytes (twoParams, "0.4", { 0x80 }) },
        { "missing continuation byte", withBytes (twoParams, "0.4", { 0xc3 }) },
        { "lead byte at the end", withBytes (twoParams, "</OK>", { 0xe2, 0x82 }) },
        { "over-long slash", withBytes (twoParams, "0.4", { 0xc0, 0xaf }) },
        { "over-long three bytes", withBytes (twoParams, "0.4", { 0xe0, 0x80, 0xaf }) },
        { "surrogate", withBytes (twoParams, "0.4", { 0xed, 0xa0, 0x80 }) },
        { "above U+10FFFF", withBytes (twoParams, "0.4", { 0xf4, 0x90, 0x80, 0x80 }) },
        { "five-byte form", withBytes (twoParams, "0.4", { 0xf8, 0x88, 0x80, 0x80, 0x80 }) },
        { "Latin-1 text", withBytes (twoParams, "0.4", { 0xe9 }) },
        // Not well-formed XML; the tree would apply one value and save the other.
        { "repeated attribute", makeChunk (R"(<?xml version="1.0"?> <OK><PARAM id="Bass" value="0.6" value="0.2"/></OK>)") },
        // The reader loops forever on an instruction followed by text in an element.
        { "instruction before text", makeChunk (R"(<?xml version="1.0"?> <OK><PARAM id="Bass" value="0.6"/><?p?>x</OK>)") },
    };

    // One processor takes the chunks in turn, so a row that changes a value can make the rows
    // after it fail too; look at the first failure.
    for (const auto& c : cases)
    {
        processor.setStateInformation (c.chunk.getData(), (int) c.chunk.getSize());
        EXPECT_EQ (rawValues(), before) << c.what;
    }

    // A null pointer with size zero has to pass as a chunk that changes nothing.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (rawValues(), before);

    // Well-formed text beyond ASCII still loads, and bytes after the text's
    // zero byte are not part of it.
    const auto nonAscii = withBytes (twoParams, "<PARAM id=\"Mid\"", { '<', 'N', ' ', 'v', '=', '"', 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x8e, 0x9b, '"', '/', '>' });
    processor.setStateInformation (nonAscii.getData(), (int) nonAscii.getSize());
    EXPECT_FLOAT_EQ (raw (6), 0.6f);
    EXPECT_FLOAT_EQ (raw (7), 0.4f);

    // The explicit count of 3 is needed because a std::string built from the literal alone would
    // stop at its leading zero. The length field covers these three bytes, so the reader has to
    // end the text at the first zero itself.
    const auto afterZero = chunkOfBytes (twoParams.toStdString() + std::string ("\0\xff\xfe", 3));
    // The previous load left Bass at 0.6; moving it to 0.1 makes the next check depend on this
    // chunk.
    parameter (6).setValueNotifyingHost (0.1f);
    processor.setStateInformation (afterZero.getData(), (int) afterZero.getSize());
    EXPECT_FLOAT_EQ (raw (6), 0.6f);
}

TEST_F (ProductTest, ChunkReaderAcceptsLongLengthFieldsAndAnyCaseOfTheRoot)
{
    // The field claims 1048576 bytes, far more than the chunk holds, and the text present is still
    // read.
    auto chunk = makeChunk (bassOnly, 1 << 20);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_FLOAT_EQ (raw (6), 0.9f);

    chunk = makeChunk (R"(<?xml version="1.0"?> <ok><PARAM id="Bass" value="0.2"/></ok>)");
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_FLOAT_EQ (raw (6), 0.2f);
}

TEST_F (ProductTest, ChunkValuesStayWithinTheParametersRanges)
{
    setNonDefaultValues();
    // Values in a chunk are raw, not normalised: 7 and -3 are pulled to the ends of 0 to 1, and 9
    // to the last Tube choice, 2. For the Input text that is no number, only the range is checked.
    const auto chunk = makeChunk (R"(<?xml version="1.0"?> <OK>)"
                                  R"(<PARAM id="Bass" value="7"/><PARAM id="Mid" value="-3"/>)"
                                  R"(<PARAM id="Tube" value="9"/><PARAM id="Treble" value="nan"/>)"
                                  R"(<PARAM id="Mix" value="inf"/><PARAM id="Input" value="loud"/></OK>)");
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (int i = 0; i < processor.numParameters; ++i)
    {
        const auto range = parameter (i).getNormalisableRange();
        EXPECT_TRUE (raw (i) >= range.start && raw (i) <= range.end) << processor.parameterIds[i] << " = " << raw (i);
    }

    EXPECT_EQ (raw (6), 1.0f);
    EXPECT_EQ (raw (7), 0.0f);
    EXPECT_EQ (raw (3), 2.0f);
    // 0.8 and 0.3 come from setNonDefaultValues, while the defaults are 0.5 and 1, so keeping a
    // value and resetting it give different results.
    EXPECT_EQ (raw (8), 0.8f) << "a non-finite entry keeps the current value, not the default";
    EXPECT_EQ (raw (5), 0.3f) << "a non-finite entry keeps the current value, not the default";
}

/** Damaged chunks that once hung or broke the reader, one file each. */
TEST_F (ProductTest, DamagedChunksFoundSoFarChangeNothing)
{
    const auto folder = juce::File (VELDT_PROCESSOR_FIXTURES).getChildFile ("damaged-chunks");
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    // An empty or misplaced folder would otherwise let the loop run zero times and the test pass.
    ASSERT_FALSE (files.isEmpty()) << folder.getFullPathName();

    setNonDefaultValues();
    const auto before = rawValues();

    for (const auto& file : files)
    {
        juce::MemoryBlock chunk;
        ASSERT_TRUE (file.loadFileAsData (chunk));
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (rawValues(), before) << file.getFileName();
    }
}

TEST_F (ProductTest, ArbitraryBytesNeverBreakTheReader)
{
    // The fixed seed makes each run damage the chunk in the same way, so a failing round number
    // can be reproduced.
    std::mt19937 random (1234);
    const auto valid = saveState();
    const auto before = rawValues();

    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryBlock chunk (valid);
        auto* bytes = static_cast<uint8_t*> (chunk.getData());
        // One to eight bytes are overwritten. Positions may repeat and a byte may receive its old
        // value, so a few chunks can come through intact.
        const auto flips = 1 + random() % 8;

        for (unsigned k = 0; k < flips; ++k)
            bytes[random() % chunk.getSize()] = (uint8_t) random();

        // Comes after the overwriting, which indexes the full size. The new size runs from 0 up to
        // and including the old one, so empty and uncut chunks both occur.
        chunk.setSize (random() % (chunk.getSize() + 1));
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

        // Only the range can be demanded here: a chunk whose damage turns 0.5 into 0.7 is still
        // well formed and may load.
        for (int i = 0; i < processor.numParameters; ++i)
        {
            const auto range = parameter (i).getNormalisableRange();
            ASSERT_TRUE (raw (i) >= range.start && raw (i) <= range.end) << "round " << round;
        }
    }

    // After all the rounds an undamaged chunk must still bring back the exact starting values.
    processor.setStateInformation (valid.getData(), (int) valid.getSize());
    EXPECT_EQ (rawValues(), before);
}

} // namespace
