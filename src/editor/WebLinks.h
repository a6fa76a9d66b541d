#pragma once

namespace QVL
{
// The maker's web endpoints: its home page (the footer banner, the manual's
// download) and the user-account page (updates).
inline constexpr const char* makerWebHost = "www.quorvel.com";
inline constexpr const char* accountPageUrl = "https://www.quorvel.com/account";
} // namespace QVL
