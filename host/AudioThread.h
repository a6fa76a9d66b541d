#pragma once

#include "AudioData.h"
#include "BlockBuffers.h"
#include "PluginInstance.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace QVL::Host
{

/** Runs the plug-in's processReplacing on a thread of its own, one block per
    block's worth of time, looping a signal: what a DAW's audio thread does
    while the user has the editor open. The plug-in must be resumed and
    started (startPlayback) first, and stay so until stop. */
class AudioThread
{
public:
    AudioThread (PluginInstance& plugin, AudioData signal);
    ~AudioThread();

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    /** Waits for the block in progress; later calls do nothing. */
    void stop();

    long getNumBlocks() const noexcept { return numBlocks; }

    /** The largest output sample magnitude so far, non-finite ones aside. */
    float getOutputPeak() const noexcept { return outputPeak; }
    long getNumNonFiniteSamples() const noexcept { return numNonFinite; }

private:
    void run();
    void fillInputs (int numFrames);
    void measureOutputs (int numFrames);

    PluginInstance& plugin;
    const AudioData signal;
    size_t signalPosition = 0;

    BlockBuffers<float> buffers;

    std::atomic<long> numBlocks { 0 };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<long> numNonFinite { 0 };

    std::mutex stopLock;
    std::condition_variable stopSignal;
    bool stopRequested = false;
    std::thread thread;
};

} // namespace QVL::Host
