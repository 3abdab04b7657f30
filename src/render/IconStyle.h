#pragma once

// The host's style choice; travels as a plain int.
enum IconStyle
{
    Dark = 0,
    Light = 1
};
