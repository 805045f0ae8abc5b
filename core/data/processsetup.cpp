#include "core/data/processsetup.h"

#include "core/data/timezone.h"

#include <malloc.h>

namespace mx {

void setUpProcess()
{
    readTimeZoneOnce();
    // Blocks up to 32 MiB come from the heap, and its free top is given back only beyond
    // 64 MiB. Setting either also ends glibc's own sliding of both, which starts far lower.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

} // namespace mx
