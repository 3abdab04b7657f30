// SPDX-License-Identifier: MIT
#pragma once

// How far the download started by the feed check has come. It only moves forward.
enum class DownloadState : int
{
    Idle = 0,         // no download started by the feed check
    Downloading = 1,  // the feed named a download address; the download is about to run or runs
    Finished = 2      // the downloader reported the end of the download, successful or not
};
