#pragma once

#include <map>
#include <string>
#include <vector>

namespace QVL::Host
{

/** The options one sub-command accepts. */
struct AcceptedOptions
{
    std::vector<std::string> flags; // e.g. "--double"
    std::vector<std::string> values; // take one value, e.g. "--rate"
    std::vector<std::string> repeated; // take one value each time, e.g. "--set"
    std::map<std::string, std::string> aliases; // e.g. "-o" -> "--output"
};

/** A parsed command line: "--name value" and "--name=value" both work. */
struct CommandLine
{
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> repeated;
    std::vector<std::string> flags;

    bool has (const std::string& option) const;
    std::string get (const std::string& option, const std::string& fallback = {}) const;
    const std::vector<std::string>& getAll (const std::string& option) const;
};

/** Throws HostError for an unknown option, a missing value or an option
    given twice. */
CommandLine parseCommandLine (const std::vector<std::string>& arguments, const AcceptedOptions& accepted);

} // namespace QVL::Host
