#include "ParameterTexts.h"

#include <gtest/gtest.h>

using namespace QVL;

TEST (ParameterTexts, ValueToTextKeepsAFixedWidthAndTruncates)
{
    // Mix and gain are cut at four characters without rounding: 0.001 is -11.976 dB and gives
    // "-11.". Level fits rounding to one decimal before a cut at three: -14.97 becomes -15.0, then
    // "-15".
    const struct
    {
        float v;
        const char *mix, *gain, *level;
    } rows[] = {
        { 0.0f, "0.00 %", "-12. dB", "-15" },
        { 0.001f, "0.10 %", "-11. dB", "-15" },
        { 0.1f, "10.0 %", "-9.6 dB", "-12" },
        { 0.25f, "25.0 %", "-6.0 dB", "-7." },
        { 0.45f, "45.0 %", "-1.2 dB", "-1." },
        { 0.498f, "49.8 %", "-0.0 dB", "-0." },
        { 0.4997f, "49.9 %", "-0.0 dB", "0.0" },
        { 0.5f, "50.0 %", "0.00 dB", "0.0" },
        { 0.75f, "75.0 %", "6.00 dB", "7.5" },
        { 0.9f, "90.0 %", "9.60 dB", "12." },
        { 0.999f, "99.9 %", "11.9 dB", "15." },
        { 1.0f, "100. %", "12.0 dB", "15." },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (mixValueToText (row.v, 0), row.mix) << row.v;
        EXPECT_EQ (gainValueToText (row.v, 0), row.gain) << row.v;
        EXPECT_EQ (levelValueToText (row.v, 100), row.level) << row.v;
    }
}

TEST (ParameterTexts, ValuesOutsideTheRangeStillGiveText)
{
    EXPECT_EQ (mixValueToText (-0.5f, 0), "-50. %");
    EXPECT_EQ (gainValueToText (1e30f, 0), "2147 dB");
    EXPECT_EQ (levelValueToText (std::numeric_limits<float>::quiet_NaN(), 0), "0.0");
}

TEST (ParameterTexts, TextToValueReadsTheLeadingNumber)
{
    EXPECT_FLOAT_EQ (gainTextToValue ("6.00 dB"), 0.75f);
    EXPECT_FLOAT_EQ (gainTextToValue ("-12. dB"), 0.0f);
    EXPECT_FLOAT_EQ (gainTextToValue ("  3"), 15.0f / 24.0f);
    EXPECT_FLOAT_EQ (mixTextToValue ("50"), 0.5f);
    EXPECT_FLOAT_EQ (mixTextToValue ("100. %"), 1.0f);
    EXPECT_FLOAT_EQ (levelTextToValue ("20"), 35.0f / 30.0f) << "the parameter, not the text function, limits it";
    // Text with no leading number counts as 0 in display units, which is 0.0 for mix but the
    // middle, (0 + 12) / 24 = 0.5, for gain.
    EXPECT_FLOAT_EQ (mixTextToValue ("loud"), 0.0f);
    EXPECT_FLOAT_EQ (gainTextToValue ("dB"), 0.5f);
    EXPECT_FLOAT_EQ (levelTextToValue (""), 0.5f);
    EXPECT_FALSE (std::isnan (mixTextToValue ("nan")));
}

TEST (ParameterTexts, ExponentsOfAnyLengthReadAsTheirNumber)
{
    // The framework's reader would overflow an int on the long ones.
    EXPECT_FLOAT_EQ (mixTextToValue ("5e-0000000000001"), 0.005f) << "leading zeros do not count";
    EXPECT_FLOAT_EQ (mixTextToValue ("1e-0400000000p5"), 0.0f);
    EXPECT_EQ (mixTextToValue ("-2E+12345678901234 %"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (gainTextToValue ("  +3e99999999999 dB"), std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (levelTextToValue ("0e-77777777777"), 0.5f);
    EXPECT_FLOAT_EQ (gainTextToValue ("1.5e1"), 27.0f / 24.0f);
}
