#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace QVL
{

/** A valve stage's transfer curve: output voltage for input voltages from
    -15 V (point 0) to +15 V (point 2047) in equal steps. */
struct ValveCurve
{
    static constexpr int32_t numPoints = 2048;

    double scale = 0.0; // 1 / V, maps the input range onto 0..1
    double points[numPoints] {};
};

/** The ten-decimal input scale shared by every curve (deliberately not 1 / 30). */
constexpr double valveCurveScale = 0.0333333333;

/** The curve position (0..2047) of input v; anything outside the curve's range,
    not-a-number included, lands on an end point. */
constexpr double curvePosition (const ValveCurve& curve, double v) noexcept
{
    const auto t = v * curve.scale + 0.5;

    if (t > 1.0)
        return 2047.0;

    return t >= 0.0 ? t * 2047.0 : 0.0;
}

/** Linear interpolation between the two points around v's position. */
constexpr double lookupCurve (const ValveCurve& curve, double v) noexcept
{
    const auto p = curvePosition (curve, v);
    const auto i = (int32_t) p;
    const auto j = i < 2046 ? i : 2046;
    return curve.points[i] + (curve.points[j + 1] - curve.points[i]) * (p - (double) i);
}

/** Stage 1, 2 and 3 curves, six per stage ordered by 2 x tube + bias. */
extern const std::array<ValveCurve, 18> valveCurves;

/** The output stage: one curve for every valve type and bias. */
extern const ValveCurve outputStageCurve;

/** A curve as the sample loop reads it: each point next to the step up to the
    following point (0 after the last), so one load fetches both ends of an
    interpolation. point + step x f is exactly lookupCurve's result. */
struct ValveCurveSegments
{
    alignas (16) double scale[2] {}; // the curve's scale, once per lane of a channel pair
    alignas (16) double segments[ValveCurve::numPoints][2] {}; // point, step to the next point
};

constexpr ValveCurveSegments makeSegments (const ValveCurve& curve) noexcept
{
    ValveCurveSegments s;
    s.scale[0] = s.scale[1] = curve.scale;

    for (int32_t i = 0; i < ValveCurve::numPoints; ++i)
    {
        const auto next = i < ValveCurve::numPoints - 1 ? i + 1 : i;
        s.segments[i][0] = curve.points[i];
        s.segments[i][1] = curve.points[next] - curve.points[i];
    }

    return s;
}

/** valveCurves and outputStageCurve in segment form. */
extern const std::array<ValveCurveSegments, 18> valveCurveSegments;
extern const ValveCurveSegments outputStageSegments;

} // namespace QVL
