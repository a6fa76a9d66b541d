/*
 * Sorts raw arguments into positionals, flags, single values and repeated values, guided by the
 * lists of options a sub-command accepts. Aliases are resolved while parsing, so the lookups
 * afterwards take the full option name. Bad input throws HostError, and a caller therefore gets a
 * complete result or none.
 */
#include "CommandLine.h"

#include "HostError.h"

#include <algorithm>

namespace QVL::Host
{

namespace
{
bool contains (const std::vector<std::string>& list, const std::string& item)
{
    return std::find (list.begin(), list.end(), item) != list.end();
}
} // namespace

bool CommandLine::has (const std::string& option) const
{
    return values.count (option) != 0 || repeated.count (option) != 0 || contains (flags, option);
}

std::string CommandLine::get (const std::string& option, const std::string& fallback) const
{
    const auto found = values.find (option);
    return found != values.end() ? found->second : fallback;
}

// The result is a reference, so a missing option needs an empty list that outlives the call.
const std::vector<std::string>& CommandLine::getAll (const std::string& option) const
{
    static const std::vector<std::string> none;
    const auto found = repeated.find (option);
    return found != repeated.end() ? found->second : none;
}

CommandLine parseCommandLine (const std::vector<std::string>& arguments, const AcceptedOptions& accepted)
{
    CommandLine result;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        auto name = arguments[i];

        // A lone "-" is a positional argument, as is anything not led by a dash.
        if (name.size() < 2 || name[0] != '-')
        {
            result.positional.push_back (name);
            continue;
        }

        std::string value;
        bool hasInlineValue = false;

        // Only names led by two dashes are split, and only at the first equals sign:
        // "--set=Gain=0.5" gives the name "--set" and the value "Gain=0.5".
        if (const auto equals = name.find ('='); name.rfind ("--", 0) == 0 && equals != std::string::npos)
        {
            value = name.substr (equals + 1);
            name = name.substr (0, equals);
            hasInlineValue = true;
        }

        // Comes before the lookups below, so those lists need to hold full names only.
        if (const auto alias = accepted.aliases.find (name); alias != accepted.aliases.end())
            name = alias->second;

        if (contains (accepted.flags, name))
        {
            if (hasInlineValue)
                throw HostError ("option " + name + " takes no value");

            // A flag given twice is harmless and stored once, unlike a single value, which is
            // refused the second time.
            if (! contains (result.flags, name))
                result.flags.push_back (name);

            continue;
        }

        const bool takesValue = contains (accepted.values, name);
        const bool repeats = contains (accepted.repeated, name);

        if (! takesValue && ! repeats)
            throw HostError ("unknown option " + name);

        if (! hasInlineValue)
        {
            if (i + 1 >= arguments.size())
                throw HostError ("option " + name + " needs a value");

            // The next argument is taken as it stands, even with a leading dash, so "--seconds -1"
            // reads -1 as the value. Advancing i keeps it from being parsed again.
            value = arguments[++i];
        }

        if (repeats)
        {
            result.repeated[name].push_back (value);
        }
        else
        {
            if (result.values.count (name) != 0)
                throw HostError ("option " + name + " given twice");

            result.values[name] = value;
        }
    }

    return result;
}

} // namespace QVL::Host
