// Any bytes as a state chunk from the host: the reader must return, and leave
// every parameter finite and within its range; the state it leaves must save
// and restore unchanged.
#include "FuzzProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
std::vector<float> rawValues (QVL::Veldt3KProcessor& p)
{
    std::vector<float> values;

    for (int i = 0; i < p.numParameters; ++i)
    {
        const auto raw = p.parameterValues[i]->load();
        const auto range = p.parameters.getParameter (p.parameterIds[i])->getNormalisableRange();

        if (! (raw >= range.start && raw <= range.end))
            std::abort();

        values.push_back (raw);
    }

    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = QVL::Fuzz::processor();
    p.setStateInformation (data, (int) size);
    const auto loaded = rawValues (p);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());

    if (rawValues (p) != loaded)
        std::abort();

    return 0;
}
