#pragma once

#include <stdexcept>
#include <string>

namespace QVL::Host
{

/** A failure the host reports to its user as one line: a plug-in that does
    not load, a file that cannot be read, an option that makes no sense. */
class HostError : public std::runtime_error
{
public:
    explicit HostError (const std::string& message) : std::runtime_error (message) {}
};

} // namespace QVL::Host
