#pragma once

namespace QVL
{

/** One row of the factory program table: normalised values by parameter index. */
struct FactoryProgram
{
    const char* name;
    float values[11];
};

inline constexpr int numFactoryPrograms = 13;
extern const FactoryProgram factoryPrograms[numFactoryPrograms];

} // namespace QVL
