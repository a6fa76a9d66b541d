#pragma once

#include "BaseDsp.h"
#include "BiquadCoefficients.h"
#include "DelayBuffer.h"

#include <atomic>
#include <cstdint>

namespace QVL
{

/** The valve program equaliser: input transformer and valve stage 1 (Mic),
    input network, valve stage 2, bass/mid/treble, output drive into valve
    stage 3, output stage with supply sag, voicing and output transformer,
    oversampled by 4, 2 or 1 and mixed against the 32-sample dry path.

    Control and switch-over live in Veldt3KDspControl.cpp, preparation in
    Veldt3KDspPrepare.cpp and the sample loop in Veldt3KDspChain.h, built by
    Veldt3KDspProcess.cpp and, for AVX2, Veldt3KDspProcessAvx2.cpp. Fields
    are public so tests can look at the model's state directly.
*/
class Veldt3KDsp : public BaseDsp
{
public:
    static constexpr int32_t maxChannels = 8;
    static constexpr int32_t maxOversampling = 4;
    static constexpr int32_t numTargets = 63;
    static constexpr int32_t firTapsPerPhase = 33;
    static constexpr int32_t maxDecimationTaps = 32 * maxOversampling + 1;

    /** Layout of targets and smoothed; a filter takes five entries in
        BiquadCoefficients order. */
    struct TargetIndex
    {
        enum : int32_t
        {
            power = 0,
            phase = 1,
            line = 2,
            inputG = 3,
            inputR = 4,
            inputHighPass = 5,
            inputBandPass = 6,
            inputLowPass = 7,
            mix = 8,
            outputPostGain = 21,
            outputDrive = 22,
            bassFilter = 23,
            midFilter = 28,
            trebleFilter = 33,
            voicing700 = 38,
            voicing150 = 43,
            voicing26k = 48,
            tubeTrim = 53,
            switchWindow = 54, // one per channel
            mute = 62
        };
    };

    Veldt3KDsp();
    ~Veldt3KDsp() override;

    Veldt3KDsp (const Veldt3KDsp&) = delete;
    Veldt3KDsp& operator= (const Veldt3KDsp&) = delete;

    void prepare (double newSampleRate, int32_t newBlockSize, int32_t newNumInputChannels, int32_t newNumOutputChannels) override;
    void setParameter (int32_t index, float value) override;

    void process (int32_t numSamples, float* const* inputs, float* const* outputs) override;
    void process (int32_t numSamples, double* const* inputs, double* const* outputs) override;
    void processBypassed (int32_t numSamples, float* const* inputs, float* const* outputs) override;
    void processBypassed (int32_t numSamples, double* const* inputs, double* const* outputs) override;

    double getMeterValue (int32_t index) override;

    /** The parameter defaults; leaves the smoothed values and the valve type
        and bias in use alone. */
    void resetToDefaults();

    /** One base-rate step of a channel's muted valve switch-over. */
    void advanceSwitchWindow (int32_t channel);

    /** Whether the channel's next advanceSwitchWindow does more than count
        down: it reaches the switch point or ends the window. */
    bool switchEventDue (int32_t channel) const noexcept;

    /** The smoothed window value below which a channel's window is idle:
        advanceSwitchWindow then does nothing. */
    static constexpr double switchIdleThreshold = 0.05;

    bool switchWindowActive (int32_t channel) const noexcept { return smoothed[TargetIndex::switchWindow + channel] > switchIdleThreshold; }

    /** Designs the passive network behind the Input control as a
        state-variable filter (targets inputG to inputLowPass). */
    void updateInputNetwork (float value);

    /** Puts channel c into the settled state of the current mode, bias and valve type. */
    void loadSteadyState (int32_t channel);

    // Control -------------------------------------------------------------------
    std::atomic<bool> powerOn { false };
    int32_t tube = 0;
    float micLine = 0.0f;
    float bass = 0.0f;
    float treble = 0.0f;
    float input = 0.0f;
    int64_t numSmoothed = numTargets;
    double smoothingCoefficient = 0.0;
    alignas (16) double smoothed[numTargets] {};
    alignas (16) double targets[numTargets] {};
    double inverseSampleRate = 0.0;

    // Oversampling filters --------------------------------------------------------
    int32_t oversampling = 0;
    double upsamplerCoefficients[maxOversampling * firTapsPerPhase] {}; // phase-major: phase x 33 + tap
    double downsamplerCoefficients[maxDecimationTaps] {};

    // Transformers ----------------------------------------------------------------
    double inputTransformerGain = 0.0;
    double outputTransformerGain = 0.0;
    double inputTransformerFluxGain = 0.0;
    double outputTransformerFluxGain = 0.0;
    double transformerFluxLeak = 0.0;
    double inputTransformerFlux[maxChannels] {};
    double outputTransformerFlux[maxChannels] {};
    BiquadCoefficients transformerHighPass;
    double inputTransformerState[maxChannels] {};
    double outputTransformerState[maxChannels] {};

    // Mode, valve type and bias ---------------------------------------------------
    int32_t lineMode = 0;
    int32_t appliedBias = 0;
    int32_t appliedTube = 0; // 2 x tube index
    int32_t pendingBias = 0;
    int32_t pendingTube = 0; // 2 x tube index

    // Circuit -----------------------------------------------------------------------
    double voicing700State[maxChannels][2] {};
    double voicing150State[maxChannels][2] {};
    double voicing26kState[maxChannels][2] {};
    double stage1ShiftCoefficient = 0.0;
    double stage1ShiftFactor = 0.0;
    double stage1Shift[maxChannels] {};
    double lineNetworkState[maxChannels][2] {};
    double micNetworkState[maxChannels][2] {};
    BiquadCoefficients postStage2HighPass;
    double postStage2HighPassState[maxChannels][2] {};
    double bassState[maxChannels][2] {};
    double midState[maxChannels][2] {};
    double trebleState[maxChannels][2] {};
    BiquadCoefficients preStage3HighPass;
    double preStage3HighPassState[maxChannels][2] {};
    BiquadCoefficients postStage3HighPass;
    double postStage3HighPassState[maxChannels][2] {};
    BiquadCoefficients postOutputHighPass;
    double postOutputHighPassState[maxChannels][2] {};
    double stage3Feedback[maxChannels] {};
    double stage3FeedbackFactor = 0.0;
    double outputSag[maxChannels] {};
    double sagFactor = 0.0;
    double sagCoefficient = 0.0;

    // Switch-over and meter -------------------------------------------------------
    bool switchPending[maxChannels] {};
    int32_t switchCounters[maxChannels] {};
    BiquadCoefficients meterLowPass;
    double meterState[4] {}; // x1, x2, y1, y2
    std::atomic<double> meterValue { 0.0 };
    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread must never take a lock for the meter");

    DelayBuffer* upsamplerHistory = nullptr;
    DelayBuffer* downsamplerHistory = nullptr;
    DelayBuffer* dryDelay = nullptr;

    // The FIR taps rearranged so each sum runs over a history window oldest
    // first, as one contiguous dot product: the interpolator's phases
    // interleaved pair by pair (polyphaseTapIndex), the decimator's in window order.
    alignas (32) double upsamplerWindowTaps[maxOversampling * (firTapsPerPhase + 1)] {};
    alignas (32) double downsamplerWindowTaps[maxDecimationTaps + 1] {};

    /** Whether process runs the AVX2 build of the sample loop; set where the
        processor has it. Both builds give bit-identical results. */
    bool useAvx2 = false;

private:
    void designBass();
    void designMid (float value);
    void designTreble();
    void startSwitchWindow();
    void setTargetFilter (int32_t firstIndex, const BiquadCoefficients& c);
    void designOversamplingFilters();
    void designFixedFilters();

    static bool avx2BuildUsable() noexcept;

    template <typename Sample>
    void processBypassedBlock (int32_t numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;
};

} // namespace QVL
