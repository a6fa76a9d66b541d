#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace QVL::Host::Testing
{

struct RunResult
{
    int exitCode = -1;
    int signal = 0; // non-zero when the process died of a signal
    std::string out, err;
    long maxResidentKilobytes = 0; // the process's peak resident memory
};

/** Runs the veldt-host executable with the given arguments to its end,
    in the given working folder or else in the test's own. */
RunResult runHost (const std::vector<std::string>& arguments, const std::string& workingFolder = {});

/** A veldt-host process that runs while the test acts on its windows. */
class HostProcess
{
public:
    explicit HostProcess (const std::vector<std::string>& arguments, const std::string& workingFolder = {});
    ~HostProcess();

    /** Waits up to `timeout` for the exit; kills the process if it is late. */
    RunResult wait (std::chrono::seconds timeout);

private:
    pid_t pid = 0;
    std::string outPath, errPath;
};

/** Polls `condition` every 10 ms for up to `timeout`, running `step` first each time. */
bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                const std::function<void()>& step = {});

/** A path in this test's own scratch folder, so parallel tests never share a file. */
std::string scratchPath (const std::string& name);

/** True when the independent VST 2 plug-ins of Debian's zam-plugins are here. */
bool haveZamPlugins();

} // namespace QVL::Host::Testing
