// SPDX-License-Identifier: MIT
#pragma once

#include <QLatin1String>

#include <cstddef>

// The names of the icon database files, of the folder a download is staged in and of what an icon
// database holds; every reader, writer and test takes them from here.
namespace IconDbNames {

// A compile-time QLatin1String of a literal (its length known without strlen).
template <std::size_t N> constexpr QLatin1String latin1(const char (&text)[N])
{
    return QLatin1String(text, int(N - 1));
}

constexpr QLatin1String kShippedDbFile = latin1("deviceicon.db");
constexpr QLatin1String kDownloadedDbFile = latin1("deviceicon_dl.db");
// A newer downloaded database installed while another process held deviceicon_dl.db open (Windows
// replaces no open file); a later start moves it into place once nothing holds the old one.
constexpr QLatin1String kNextDownloadedDbFile = latin1("deviceicon_dl.next.db");
constexpr QLatin1String kStagingFolder = latin1("tmp");
// What the update remembers between starts (validators, the offer taken), beside the downloaded database.
constexpr QLatin1String kUpdateRecordFile = latin1("deviceicon_dl.update");
// Claims in the download folder that the host processes sharing it honour: one for reading, changing
// and writing the record and for installing, one held by the instance that transfers an offer until
// its file is judged.
constexpr QLatin1String kDownloadFolderClaim = latin1("deviceicon_dl.lock");
constexpr QLatin1String kTransferClaim = latin1("deviceicon_dl.transfer.lock");
constexpr QLatin1String kModelIconTable = latin1("ModelIconTable");
constexpr QLatin1String kIconImageTable = latin1("IconImageTable");
constexpr QLatin1String kIconStyleTable = latin1("IconStyleTable");
// The icon of the "default" row, drawn for models the database does not know.
constexpr QLatin1String kDefaultIconName = latin1("ic_nas_0b_t1");

}
