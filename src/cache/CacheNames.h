// SPDX-License-Identifier: MIT
#pragma once

// The names in the per-user icon cache: its folder (kVendorFolder/kIconFolder inside the per-user data
// folder) and the stem of the default pictures ("default_nas_WIDTHxHEIGHT.png"), which a host gets when
// a model has no picture of its own. No Qt: the host without Qt uses them too.
namespace CacheNames {
inline constexpr char kVendorFolder[] = "Zandrel";
inline constexpr char kIconFolder[] = "NASIcon";
inline constexpr char kDefaultPictureStem[] = "default_nas";
}
