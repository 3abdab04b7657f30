#pragma once

#include <QLatin1String>

// The names of the icon database files, of the folder a download is staged in and of what an icon
// database holds; every reader, writer and test takes them from here.
namespace IconDbNames {
constexpr QLatin1String kShippedDbFile("deviceicon.db");
constexpr QLatin1String kDownloadedDbFile("deviceicon_dl.db");
constexpr QLatin1String kStagingFolder("tmp");
constexpr QLatin1String kModelIconTable("ModelIconTable");
constexpr QLatin1String kIconImageTable("IconImageTable");
constexpr QLatin1String kIconStyleTable("IconStyleTable");
// The icon of the "default" row, drawn for models the database does not know.
constexpr QLatin1String kDefaultIconName("ic_nas_0b_t1");
}
