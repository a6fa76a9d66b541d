/*
 * Runs a plug-in on its own thread at the pace of real time, feeding it a looped signal and
 * keeping statistics of its output. Each pass fills the inputs, processes a block, measures the
 * outputs and then waits for the next block's time. The statistics are atomics that other threads
 * may read meanwhile, while the stop flag is guarded by a mutex and a condition variable that cuts
 * the wait short.
 */
#include "AudioThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace QVL::Host
{

AudioThread::AudioThread (PluginInstance& pluginToRun, AudioData signalToLoop)
    : plugin (pluginToRun),
      signal (std::move (signalToLoop)),
      buffers (plugin.getNumInputs(), plugin.getNumOutputs(), plugin.getBlockSize())
{
    // The thread starts in the body, once the members it uses have been built.
    thread = std::thread ([this]
                          { run(); });
}

AudioThread::~AudioThread() { stop(); }

void AudioThread::stop()
{
    {
        // Setting the flag under the lock keeps the change from falling between the waiting
        // thread's check and its sleep, where the wake-up would be lost.
        const std::lock_guard<std::mutex> lock (stopLock);
        stopRequested = true;
    }

    stopSignal.notify_all();

    // After the first join the thread is no longer joinable, so the destructor may call stop
    // again.
    if (thread.joinable())
        thread.join();
}

void AudioThread::fillInputs (int numFrames)
{
    const auto numSignalFrames = signal.getNumFrames();

    for (size_t c = 0; c < buffers.inputs.size(); ++c)
    {
        auto& channel = buffers.inputs[c];

        if (numSignalFrames == 0 || signal.getNumChannels() == 0)
        {
            std::fill (channel.begin(), channel.end(), 0.0f);
            continue;
        }

        // Channels wrap around, so a mono signal feeds every input.
        const auto& source = signal.channels[c % signal.getNumChannels()];

        for (size_t i = 0; i < (size_t) numFrames; ++i)
            channel[i] = (float) source[(signalPosition + i) % numSignalFrames];
    }

    // The position moves once per block, after the channels are filled, so they all read the same
    // stretch of signal.
    if (numSignalFrames > 0)
        signalPosition = (signalPosition + (size_t) numFrames) % numSignalFrames;
}

void AudioThread::measureOutputs (int numFrames)
{
    // Loading and storing separately is enough because only the audio thread writes the peak.
    auto peak = outputPeak.load();
    long nonFinite = 0;

    for (const auto& channel : buffers.outputs)
        for (size_t i = 0; i < (size_t) numFrames; ++i)
        {
            if (! std::isfinite (channel[i]))
                ++nonFinite;
            else
                peak = std::max (peak, std::abs (channel[i]));
        }

    outputPeak = peak;
    numNonFinite += nonFinite;
}

void AudioThread::run()
{
    using Clock = std::chrono::steady_clock;
    const auto numFrames = plugin.getBlockSize();
    // For 512 frames at 44100 Hz this is about 11.6 ms.
    const auto blockTime = std::chrono::duration_cast<Clock::duration> (
        std::chrono::duration<double> (numFrames / plugin.getSampleRate()));
    auto next = Clock::now();

    for (;;)
    {
        fillInputs (numFrames);
        buffers.process (plugin, numFrames);
        measureOutputs (numFrames);
        ++numBlocks;

        // A block that took too long costs the time, as a late device
        // callback would; the thread does not race to catch up.
        next = std::max (next + blockTime, Clock::now());
        std::unique_lock<std::mutex> lock (stopLock);

        // The flag is checked even if the deadline has already passed, so a plug-in that is late
        // on every block can still be stopped.
        if (stopSignal.wait_until (lock, next, [this]
                                   { return stopRequested; }))
            return;
    }
}

} // namespace QVL::Host
