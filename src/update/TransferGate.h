// SPDX-License-Identifier: MIT
#pragma once

// Lets one transfer at a time run into a download folder that several instances and host processes
// share. The worker asks before each transfer and says when the transfer left nothing to hand over.
class TransferGate
{
public:
    virtual ~TransferGate() = default;
    // True when this instance may transfer now; false while another transfers into the same folder.
    virtual bool claimTransfer() = 0;
    // The transfer ended without a file to hand over (failed, or the file was not modified).
    virtual void releaseTransfer() = 0;
};
