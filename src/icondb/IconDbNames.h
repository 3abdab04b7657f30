#pragma once

// The names of the icon database files, of the folder a download is staged in and of what an icon
// database holds; every reader, writer and test takes them from here.
namespace IconDbNames {
inline constexpr char kShippedDbFile[] = "deviceicon.db";
inline constexpr char kDownloadedDbFile[] = "deviceicon_dl.db";
inline constexpr char kStagingFolder[] = "tmp";
inline constexpr char kModelIconTable[] = "ModelIconTable";
inline constexpr char kIconImageTable[] = "IconImageTable";
inline constexpr char kIconStyleTable[] = "IconStyleTable";
// The icon of the "default" row, drawn for models the database does not know.
inline constexpr char kDefaultIconName[] = "ic_nas_0b_t1";
}
