#pragma once

namespace QVL::ProductInfo
{
// The identity texts shown to hosts and users. The VST 2 client's own copies
// (name, vendor, unique id, version code) are set by the build and checked
// against these by the host-level tests.
inline constexpr const char* name = "Veldt-3K";
inline constexpr const char* vendor = "Quorvel";
inline constexpr const char* version = "3.0.0";
inline constexpr const char* buildNumber = "332";
} // namespace QVL::ProductInfo
