#include "FactoryPrograms.h"

namespace QVL
{

// Power, Phase, MicLine, Tube (0 A, 0.5 B, 1 C), Bias, Mix, Bass, Mid, Treble, Input, Output.
const FactoryProgram factoryPrograms[numFactoryPrograms] = {
    { "Default", { 1, 0, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } },
    { "Dense Vocals", { 1, 1, 0, 0, 0, 1, 0.67168f, 0.509063f, 0.675234f, 0.171016f, 0.839516f } },
    { "VintageVocals", { 1, 1, 0, 0.5f, 0, 1, 0.337715f, 0.821289f, 0.164473f, 1, 0.501997f } },
    { "Harsh Vocals", { 1, 1, 0, 0, 1, 1, 0.343164f, 0.340879f, 0.675234f, 0.687187f, 0.324829f } },
    { "Brass On Top", { 1, 1, 0, 0.5f, 1, 1, 0.16102f, 0.664863f, 0.670859f, 0.832813f, 0.164941f } },
    { "Smooth Organ", { 1, 1, 1, 1, 1, 1, 0.340996f, 0.358906f, 0.670859f, 0.832129f, 0.33582f } },
    { "Screamy Rhodes", { 1, 1, 0, 0, 1, 1, 0.5f, 0.358906f, 0.5f, 0.832129f, 0.33582f } },
    { "Fresh Drums", { 1, 1, 0, 0.5f, 0, 1, 0.67168f, 0.509063f, 0.838105f, 0.837637f, 0.324165f } },
    { "Crushed Drums", { 1, 1, 1, 1, 1, 1, 0.501465f, 0.341172f, 0.354824f, 0.174766f, 0.834629f } },
    { "Grumpy Bass", { 1, 1, 0, 0.5f, 1, 1, 0.672428f, 0.357022f, 0.66564f, 0.83482f, 0.169673f } },
    { "Hitville Bass", { 1, 1, 1, 1, 1, 1, 0.664121f, 0.674054f, 0.174038f, 0.500328f, 0.502759f } },
    { "Buss Heating", { 1, 1, 1, 1, 1, 1, 0.410566f, 0.418691f, 0.753789f, 0.346504f, 0.666465f } },
    { "Buss Revival", { 1, 1, 1, 0.5f, 1, 1, 0.68416f, 0.34543f, 0.66582f, 0.830918f, 0.164824f } },
};

} // namespace QVL
