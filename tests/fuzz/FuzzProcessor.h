#pragma once

#include "Veldt3KProcessor.h"

namespace QVL::Fuzz
{

/** One processor for the whole run, never destroyed: the framework's own
    shutdown at exit would race static destructors. */
inline Veldt3KProcessor& processor()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new Veldt3KProcessor();
    juce::ignoreUnused (juce);
    return *instance;
}

} // namespace QVL::Fuzz
