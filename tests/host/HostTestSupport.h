#pragma once

#include <string>
#include <vector>

namespace QVL::Host::Testing
{

struct RunResult
{
    int exitCode = -1;
    int signal = 0; // non-zero when the process died of a signal
    std::string out, err;
};

/** Runs the veldt-host executable with the given arguments. */
RunResult runHost (const std::vector<std::string>& arguments);

/** A path in this test's own scratch folder, so parallel tests never share a file. */
std::string scratchPath (const std::string& name);

/** True when the independent VST 2 plug-ins of Debian's zam-plugins are here. */
bool haveZamPlugins();

} // namespace QVL::Host::Testing
