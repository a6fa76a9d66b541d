/*
 * Runs the host executable as a child process, sends its output to files in a scratch folder and
 * turns its end into a RunResult. The HostProcess constructor spawns the child, wait() polls until
 * it can be reaped, and the destructor kills a child nobody waited for. They share pid, where
 * non-zero means a child that still has to be reaped. Scratch folders are named after the running
 * test, so a process can only be started from inside one.
 */
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace QVL::Host::Testing
{

namespace
{
std::string readWholeFile (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

std::string scratchPath (const std::string& name)
{
    const auto* base = std::getenv ("VELDT_TEST_TMP");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto folderName = std::string (test->test_suite_name()) + "." + test->name();

    // Parameterised tests have slashes in their names, which would nest folders: Suite/Case.Name/0
    // becomes Suite_Case.Name_0.
    for (auto& c : folderName)
        if (c == '/')
            c = '_';

    const auto folder = std::filesystem::path (base != nullptr ? base : "/tmp/veldt-test-tmp") / "host" / folderName;
    std::filesystem::create_directories (folder);
    return (folder / name).string();
}

RunResult runHost (const std::vector<std::string>& arguments, const std::string& workingFolder)
{
    return HostProcess (arguments, workingFolder).wait (std::chrono::minutes (5));
}

HostProcess::HostProcess (const std::vector<std::string>& arguments, const std::string& workingFolder)
    : outPath (scratchPath ("host-stdout.txt")),
      errPath (scratchPath ("host-stderr.txt"))
{
    std::vector<std::string> argv { VELDT_HOST_EXE };
    argv.insert (argv.end(), arguments.begin(), arguments.end());

    // Points into the strings of argv, so it is built once argv is complete; growing argv later
    // could move them.
    std::vector<char*> pointers;

    for (auto& argument : argv)
        pointers.push_back (argument.data());

    pointers.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // File actions run in the order they were added, so relative output paths are opened before
    // the folder changes.
    if (! workingFolder.empty())
        posix_spawn_file_actions_addchdir_np (&actions, workingFolder.c_str());

    if (posix_spawn (&pid, argv.front().c_str(), &actions, nullptr, pointers.data(), environ) != 0)
    {
        // With pid at 0, wait() returns the default result, exit code -1, and the destructor has
        // nothing to kill.
        pid = 0;
        ADD_FAILURE() << "cannot start " << argv.front();
    }

    posix_spawn_file_actions_destroy (&actions);
}

HostProcess::~HostProcess()
{
    if (pid != 0)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

RunResult HostProcess::wait (std::chrono::seconds timeout)
{
    RunResult result;

    if (pid == 0)
        return result;

    int status = 0;
    rusage usage {};
    const bool exited = waitUntil ([&]
                                   { return wait4 (pid, &status, WNOHANG, &usage) == pid; },
                                   timeout);

    if (! exited)
    {
        ADD_FAILURE() << "veldt-host did not exit within " << timeout.count() << " s";
        kill (pid, SIGKILL);
        // Reaps the killed child and fetches its status, so the result normally carries SIGKILL as
        // its signal.
        waitpid (pid, &status, 0);
    }

    // The child is reaped and its id may be reused, so the destructor must not signal it any more.
    pid = 0;

    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        result.signal = WTERMSIG (status);

    result.maxResidentKilobytes = usage.ru_maxrss;
    result.out = readWholeFile (outPath);
    result.err = readWholeFile (errPath);
    return result;
}

bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                const std::function<void()>& step)
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    for (;;)
    {
        if (step)
            step();

        if (condition())
            return true;

        // Checked after the condition, so even a zero timeout tests it once and a change during
        // the last sleep still counts.
        if (std::chrono::steady_clock::now() >= end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

bool haveZamPlugins()
{
    // Debian installs them for the machine's own architecture only, so a
    // 32-bit test build on a 64-bit machine has none it could load.
    std::ifstream library ("/usr/lib/vst/ZamEQ2-vst.so", std::ios::binary);
    char header[5] {};
    const auto elfClassOfThisBuild = sizeof (void*) == 8 ? 2 : 1;
    return library.read (header, sizeof (header)) && header[4] == elfClassOfThisBuild;
}

} // namespace QVL::Host::Testing
