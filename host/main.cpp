/*
 * Picks a command from the first argument, hands it the remaining ones and turns the outcome into
 * an exit code. A command's own return value is passed on; help gives 0, a missing or unknown
 * command 2, and an exception caught here 1. Error messages from here go to stderr and the help
 * text to stdout, so that help can be piped.
 */
#include "Commands.h"
#include "HostError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace
{
// The defaults quoted here are plain text, so a change to one that a command applies has to be
// repeated by hand.
constexpr const char* usage =
    "usage: veldt-host COMMAND PLUGIN.so [options]\n"
    "\n"
    "commands:\n"
    "  info PLUGIN.so [--rate R] [--block B]\n"
    "      identity, channels, flags, latency, parameters and programs\n"
    "  render PLUGIN.so [IN.wav] -o OUT.wav [options]\n"
    "      renders IN.wav, or a built-in test signal, through the plug-in\n"
    "      --rate R          sample rate of the test signal (default 44100)\n"
    "      --seconds S       length of the test signal (default 3)\n"
    "      --block B         block size (default 512)\n"
    "      --double          process in double precision\n"
    "      --program N|NAME  select a program\n"
    "      --set ID=VALUE    parameter by name or index; VALUE 0..1 or a display text\n"
    "                        with its unit (\"6 dB\", \"Tube B\")\n"
    "      --bypass          let the plug-in bypass itself\n"
    "      --chunk FILE      restore a saved state first (--program-chunk: a program's)\n"
    "      --preroll S       seconds of silence run through the plug-in first (default 1)\n"
    "      --tail S          seconds of silence rendered after the input\n"
    "      --no-compensation keep the plug-in's latency in the output\n"
    "      --bits 16|24|32   output samples: 16 or 24-bit integer, 32-bit float\n"
    "                        (default 32, or 64-bit float with --double)\n"
    "      --offline         report the offline process level\n"
    "  chunk PLUGIN.so [--load FILE] [--save FILE] [--program N|NAME] [--set ID=VALUE] [--program-chunk]\n"
    "      saves or restores the plug-in's state chunk\n"
    "  edit PLUGIN.so [--seconds S] [--reopen N] [--rate R] [--block B]\n"
    "      shows the plug-in's editor in a window while audio runs through it\n"
    "      --seconds S       close after S seconds (default: when the window is closed)\n"
    "      --reopen N        close and reopen the editor N more times\n";
}

int main (int argc, char** argv)
{
    using namespace QVL::Host;

    // Skips the program name and the command. The min keeps the range valid when argc is 0 or 1;
    // for "veldt-host info P.so" argc is 3 and the list holds just P.so.
    const std::vector<std::string> arguments (argv + std::min (argc, 2), argv + argc);
    const std::string command = argc >= 2 ? argv[1] : "";

    try
    {
        if (command == "--help" || command == "-h" || command == "help")
        {
            std::fputs (usage, stdout);
            return 0;
        }

        if (command == "info")
            return runInfoCommand (arguments);

        if (command == "render")
            return runRenderCommand (arguments);

        if (command == "chunk")
            return runChunkCommand (arguments);

        if (command == "edit")
            return runEditCommand (arguments);

        // Both branches of the conditional become a std::string, and that temporary lives until
        // fprintf returns, so the pointer from c_str() stays valid for the call.
        std::fprintf (stderr, "veldt-host: error: %s (try veldt-host --help)\n",
                      command.empty() ? "no command" : ("unknown command " + command).c_str());
        return 2;
    }
    catch (const HostError& error)
    {
        std::fprintf (stderr, "veldt-host: error: %s\n", error.what());
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "veldt-host: error: %s\n", error.what());
    }

    // Reached just after a handler above has printed its message, since every path through the try
    // block returns.
    return 1;
}
