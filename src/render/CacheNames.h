// SPDX-License-Identifier: MIT
#pragma once

// The names in the per-user icon cache: its folder (kVendorFolder/kIconFolder inside the per-user data
// folder) and the shared picture a host gets when a model has none of its own. No Qt: the host
// without Qt uses them too.
namespace CacheNames {
inline constexpr char kVendorFolder[] = "Zandrel";
inline constexpr char kIconFolder[] = "NASIcon";
inline constexpr char kDefaultPicture[] = "default_nas.png";
}
