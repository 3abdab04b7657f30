// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Lets one transfer at a time run into a download folder that several instances and host processes
// share, and settles each transfer's file before the next may start. The worker asks before each
// transfer and reports its end, on the thread the transfer ran on.
class TransferGate
{
public:
    virtual ~TransferGate() = default;
    enum class Claim
    {
        Granted,  // this instance transfers now
        Busy,     // another instance or process transfers into the same folder now
        Settled   // another one has already transferred and judged this offer, or installed as new a file
    };
    // Asked with the offer about to be transferred.
    virtual Claim claimTransfer() = 0;
    // The transfer ended: savedFile is the complete file, empty when there is none (failed, not
    // modified, or it could not start). The file is judged, installed or refused, and remembered,
    // before the next transfer may start. True when it was: the offer needs no other transfer.
    virtual bool transferEnded(const QString &savedFile) = 0;
};
