// SPDX-License-Identifier: MIT
#pragma once

// The host's style choice. A value the host passes that is neither is kept as it is: it draws like
// Dark and has no style colour.
enum class IconStyle : int
{
    Dark = 0,
    Light = 1
};
