// The 2048-point valve curves, generated at compile time from a few measured
// points: a monotone cubic (Fritsch-Carlson) through the measured points and
// through the resting points that the settled circuit states imply, so that a
// channel loaded with its steady state really stays at rest on silence.

#include "CircuitTables.h"
#include "ValveCurve.h"

namespace QVL
{

namespace
{

constexpr int32_t numMeasured = 9;
constexpr int32_t measuredPositions[numMeasured] = { 0, 256, 512, 768, 1024, 1280, 1536, 1792, 2047 };

// Output voltages (V) at the measured positions, stages 1 to 3 each by
// 2 x tube + bias (A Low, A High, B Low, B High, C Low, C High).
constexpr double measuredPoints[18][numMeasured] = {
    { 172.0, 171.9607224565, 170.8587691514, 151.6956920722, 101.6621386978, 52.2417514198, 21.5501334202, 3.3346634471, 0.0408533103 },
    { 255.0, 254.8111955171, 249.6311324355, 208.2538398562, 137.3847880047, 68.8878523877, 27.8214634019, 4.2863608046, 0.0097694178 },
    { 172.0, 171.7115580042, 167.5103376306, 140.89529304, 93.1689593102, 47.2066678515, 19.0760486873, 2.8059605999, 0.0068964787 },
    { 255.0, 254.5198255007, 245.5759346499, 200.4369685111, 131.8924859442, 66.0243354085, 26.2924588044, 3.9456331629, 0.0087501945 },
    { 172.0, 171.9007890917, 167.3818135399, 136.1092341224, 88.9429858777, 47.578136155, 18.3551565182, 2.1100208502, 0.0001486257 },
    { 255.0, 254.5857728438, 239.6718325534, 188.0203501835, 122.5565954917, 64.4262478658, 24.8563967595, 2.9509718872, 0.0313785853 },

    { 180.0, 179.8231745944, 170.6332112265, 125.3315889498, 77.4902140083, 39.1642383012, 12.176164376, 0.3795411353, 0.0166074834 },
    { 280.0, 278.0091908481, 245.3040611857, 173.0412613871, 105.3208840102, 52.8838802916, 16.3778964974, 0.474156829, 0.0102910682 },
    { 180.0, 179.9055809172, 172.0261735693, 126.4947020404, 78.2948447181, 39.5580347642, 12.2820342966, 0.3577134396, 0.0087407523 },
    { 280.0, 279.7412890748, 257.1291099328, 182.2904919643, 111.3022620622, 55.9869739954, 17.3541358857, 0.5017424004, 0.0100111154 },
    { 180.0, 179.9738920226, 171.1789846898, 127.8607445608, 82.3760064464, 42.4589395649, 13.3347945205, 0.3898791297, 0.0095535455 },
    { 280.0, 279.7062130433, 250.407177615, 183.0292739994, 117.2318294998, 60.2369687231, 18.8871237192, 0.5480624354, 0.010695638 },

    { 180.0, 179.6365805053, 166.1701601524, 116.6057631606, 70.2358968391, 35.3043710998, 10.8994428848, 0.3089589364, 0.0013659776 },
    { 280.0, 279.0095362486, 247.3510327447, 168.8248980651, 99.4624871273, 49.5097078844, 15.2349735011, 0.4342802602, 0.005069659 },
    { 180.0, 176.2339276658, 151.9943119102, 105.2107675938, 63.5096906355, 32.0326170185, 9.9157725162, 0.2869899862, 0.0069558333 },
    { 280.0, 277.629017887, 240.0931996609, 163.8894116987, 97.1281128579, 48.4538133116, 14.9314486291, 0.4288910319, 0.0064070063 },
    { 180.0, 179.949243891, 168.2680131861, 122.627648998, 77.8480979541, 39.9370519596, 12.5074564387, 0.370990529, 0.0165402834 },
    { 280.0, 279.4341408063, 245.3602569226, 175.5007650943, 110.497110449, 56.4995330751, 17.6599088513, 0.5073020435, 0.0067532852 }
};

constexpr double measuredOutputStage[numMeasured] = { 305.0, 305.0, 305.0, 305.0, 255.425, 153.28, 64.6329, 9.92865, 0.1761877233 };
constexpr int32_t outputStageFlatEnd = 795; // the output stage is exactly at its supply up to here

// Constant-expression helpers ----------------------------------------------------

/** 10^(dB / 20) for the small trims here, by the exponential series. */
constexpr double decibelsToGain (double dB)
{
    const auto x = dB * 0.11512925464970229; // ln 10 / 20
    auto term = 1.0;
    auto sum = 1.0;

    for (int k = 1; k < 30; ++k)
    {
        term *= x / k;
        sum += term;
    }

    return sum;
}

struct Knot
{
    double position;
    double value;
};

struct KnotSet
{
    Knot knots[16] {};
    int32_t size = 0;

    constexpr void add (double position, double value)
    {
        auto k = size++;

        // keep sorted by position
        while (k > 0 && knots[k - 1].position > position)
        {
            knots[k] = knots[k - 1];
            --k;
        }

        knots[k] = { position, value };
    }
};

/** A resting point: the curve must return `value` for the lookup of `input`. */
struct RestingPoint
{
    double input;
    double value;
};

struct RestingPointSet
{
    RestingPoint points[3] {};
    int32_t size = 0;
};

/** Samples the monotone cubic through the knots at every integer position. */
constexpr void sampleMonotoneCubic (const KnotSet& set, double (&out)[ValveCurve::numPoints])
{
    const auto n = set.size;
    double secants[16] {};
    double tangents[16] {};

    for (int32_t k = 0; k + 1 < n; ++k)
        secants[k] = (set.knots[k + 1].value - set.knots[k].value) / (set.knots[k + 1].position - set.knots[k].position);

    tangents[0] = secants[0];
    tangents[n - 1] = secants[n - 2];

    for (int32_t k = 1; k + 1 < n; ++k)
        tangents[k] = secants[k - 1] * secants[k] > 0.0 ? 0.5 * (secants[k - 1] + secants[k]) : 0.0;

    // Limit the tangents to three times the secant on both sides: inside that
    // box every cubic piece stays monotone.
    for (int32_t k = 0; k + 1 < n; ++k)
    {
        if (secants[k] == 0.0)
        {
            tangents[k] = 0.0;
            tangents[k + 1] = 0.0;
            continue;
        }

        if (tangents[k] / secants[k] > 3.0)
            tangents[k] = 3.0 * secants[k];

        if (tangents[k + 1] / secants[k] > 3.0)
            tangents[k + 1] = 3.0 * secants[k];
    }

    int32_t segment = 0;

    for (int32_t i = 0; i < ValveCurve::numPoints; ++i)
    {
        while (segment + 2 < n && set.knots[segment + 1].position <= (double) i)
            ++segment;

        const auto& k0 = set.knots[segment];
        const auto& k1 = set.knots[segment + 1];
        const auto h = k1.position - k0.position;
        const auto m0 = tangents[segment];
        const auto m1 = tangents[segment + 1];
        const auto c2 = (3.0 * secants[segment] - 2.0 * m0 - m1) / h;
        const auto c3 = (m0 + m1 - 2.0 * secants[segment]) / (h * h);
        const auto dx = (double) i - k0.position;

        // Written from the left knot so a flat piece stays exactly flat.
        out[i] = k0.value + dx * (m0 + dx * (c2 + dx * c3));
    }

    // The last piece is evaluated at its far end; make that knot exact too.
    out[ValveCurve::numPoints - 1] = set.knots[n - 1].value;
}

/** Moves the two points around a resting point's position so that the linear
    lookup there returns exactly the resting value. */
constexpr void pinRestingPoint (ValveCurve& curve, const RestingPoint& rest)
{
    const auto p = curvePosition (curve, rest.input);
    const auto i = (int32_t) p;
    const auto error = rest.value - lookupCurve (curve, rest.input);
    curve.points[i] += error;
    curve.points[i + 1] += error;
}

constexpr ValveCurve makeCurve (const double (&measured)[numMeasured], const RestingPointSet& resting, int32_t flatEnd)
{
    ValveCurve curve {};
    curve.scale = valveCurveScale;

    KnotSet knots;

    for (int32_t k = 0; k < numMeasured; ++k)
        knots.add ((double) measuredPositions[k], measured[k]);

    if (flatEnd > 0)
        knots.add ((double) flatEnd, measured[0]);

    for (int32_t r = 0; r < resting.size; ++r)
        knots.add (curvePosition (curve, resting.points[r].input), resting.points[r].value);

    sampleMonotoneCubic (knots, curve.points);

    for (int32_t r = 0; r < resting.size; ++r)
        pinRestingPoint (curve, resting.points[r]);

    return curve;
}

// Resting points implied by the settled states ---------------------------------
// Stage 1 at rest sees minus its shift a and gives k1 with a = factor x (V1 - k1);
// stage 3 likewise with its feedback; the output stage with its sag.

constexpr RestingPointSet stage1Rest (int32_t tube, int32_t bias)
{
    const auto a = restingStates[bias][tube].stage1Shift;
    const auto k1 = stage1OperatingPoint[bias] - a / stage1ShiftFactorValue;
    return { { { -a, k1 / decibelsToGain (tubeTrimDb[tube]) } }, 1 };
}

constexpr RestingPointSet stage3Rest (int32_t tube, int32_t bias)
{
    const auto b = restingStates[bias][tube].stage3Feedback;
    const auto k3 = stage3OperatingPoint[bias] - b / stage3FeedbackFactorValue;
    return { { { -b, k3 / decibelsToGain (tubeTrimDb[tube]) } }, 1 };
}

constexpr RestingPointSet outputStageRest()
{
    RestingPointSet set;

    // The sag depends on the valve type only (through the trim), so either bias row will do.
    for (int32_t tube = 0; tube < 3; ++tube)
    {
        const auto q = restingStates[0][tube].outputSag;
        const auto k4 = outputStageSupply - q / sagFactorValue;
        set.points[set.size++] = { -q, k4 / decibelsToGain (tubeTrimDb[tube]) };
    }

    return set;
}

constexpr std::array<ValveCurve, 18> makeValveCurves()
{
    std::array<ValveCurve, 18> curves {};

    for (int32_t tube = 0; tube < 3; ++tube)
    {
        for (int32_t bias = 0; bias < 2; ++bias)
        {
            const auto index = 2 * tube + bias;
            curves[(std::size_t) index] = makeCurve (measuredPoints[index], stage1Rest (tube, bias), 0);
            curves[(std::size_t) (6 + index)] = makeCurve (measuredPoints[6 + index], {}, 0);
            curves[(std::size_t) (12 + index)] = makeCurve (measuredPoints[12 + index], stage3Rest (tube, bias), 0);
        }
    }

    return curves;
}

// Checks of the generated data -------------------------------------------------

constexpr bool isNonIncreasing (const ValveCurve& curve)
{
    for (int32_t i = 1; i < ValveCurve::numPoints; ++i)
        if (curve.points[i] > curve.points[i - 1])
            return false;

    return true;
}

constexpr bool passesMeasuredPoints (const ValveCurve& curve, const double (&measured)[numMeasured])
{
    for (int32_t k = 0; k < numMeasured; ++k)
        if (curve.points[measuredPositions[k]] != measured[k])
            return false;

    return true;
}

constexpr bool restsAt (const ValveCurve& curve, const RestingPointSet& resting)
{
    for (int32_t r = 0; r < resting.size; ++r)
    {
        const auto error = lookupCurve (curve, resting.points[r].input) - resting.points[r].value;

        if (error > 1.0e-12 || error < -1.0e-12)
            return false;
    }

    return true;
}

} // namespace

constexpr std::array<ValveCurve, 18> valveCurves = makeValveCurves();
constexpr ValveCurve outputStageCurve = makeCurve (measuredOutputStage, outputStageRest(), outputStageFlatEnd);

namespace
{
constexpr std::array<ValveCurveSegments, 18> makeValveCurveSegments()
{
    std::array<ValveCurveSegments, 18> segments {};

    for (std::size_t i = 0; i < segments.size(); ++i)
        segments[i] = makeSegments (valveCurves[i]);

    return segments;
}
} // namespace

constexpr std::array<ValveCurveSegments, 18> valveCurveSegments = makeValveCurveSegments();
constexpr ValveCurveSegments outputStageSegments = makeSegments (outputStageCurve);

namespace
{
constexpr bool checkValveCurves()
{
    for (int32_t tube = 0; tube < 3; ++tube)
    {
        for (int32_t bias = 0; bias < 2; ++bias)
        {
            const auto index = (std::size_t) (2 * tube + bias);

            for (std::size_t stage = 0; stage < 3; ++stage)
                if (! isNonIncreasing (valveCurves[6 * stage + index]) || ! passesMeasuredPoints (valveCurves[6 * stage + index], measuredPoints[6 * stage + index]))
                    return false;

            if (! restsAt (valveCurves[index], stage1Rest (tube, bias)) || ! restsAt (valveCurves[12 + index], stage3Rest (tube, bias)))
                return false;
        }
    }

    return true;
}

constexpr bool checkOutputStageCurve()
{
    for (int32_t i = 0; i <= outputStageFlatEnd; ++i)
        if (outputStageCurve.points[i] != outputStageSupply)
            return false;

    return outputStageCurve.points[outputStageFlatEnd + 1] < outputStageSupply
           && isNonIncreasing (outputStageCurve)
           && passesMeasuredPoints (outputStageCurve, measuredOutputStage)
           && restsAt (outputStageCurve, outputStageRest());
}

static_assert (checkValveCurves(), "valve curves must be monotone and pass their measured and resting points");
static_assert (checkOutputStageCurve(), "the output stage curve must be flat to point 795, monotone, and pass its points");
} // namespace

} // namespace QVL
