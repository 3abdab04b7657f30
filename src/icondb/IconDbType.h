#pragma once

// Which database file an instance opens; travels as a plain int.
enum IconDbType
{
    Local = 0,  // the shipped deviceicon.db
    Online = 1  // the downloaded deviceicon_dl.db
};
