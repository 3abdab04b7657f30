// SPDX-License-Identifier: MIT
// The update record file as any bytes may leave it (a crash mid-write, a foreign or hand-edited
// file): reading it never fails, and a record read once is written and read again without change,
// so that what one start remembers is what the next one reads.
#include "UpdateRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const UpdateRecord read = UpdateRecord::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QByteArray written = read.toJson();
    if (UpdateRecord::fromJson(written).toJson() != written)
        std::abort();
    return 0;
}
