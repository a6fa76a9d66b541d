#pragma once

#include <string>
#include <vector>

namespace QVL::Host
{

// The sub-commands of veldt-host. Each takes the arguments after its name,
// prints its report on stdout and returns the exit code; failures throw
// HostError.
int runInfoCommand (const std::vector<std::string>& arguments);
int runRenderCommand (const std::vector<std::string>& arguments);
int runChunkCommand (const std::vector<std::string>& arguments);
int runEditCommand (const std::vector<std::string>& arguments);

} // namespace QVL::Host
