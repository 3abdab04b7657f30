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
    // True when this instance may transfer now; false while another transfers into the same folder,
    // and once another transfer has judged the same offer.
    virtual bool claimTransfer() = 0;
    // The transfer ended: savedFile is the complete file, empty when there is none (failed, not
    // modified, or it could not start). The file is judged, installed or refused, and remembered,
    // before the next transfer may start. True when it was: the offer needs no other transfer.
    virtual bool transferEnded(const QString &savedFile) = 0;
};
