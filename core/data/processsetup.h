#pragma once

namespace mx {

// Called first in every program, before any data is read: the time zone is read once
// (readTimeZoneOnce), and the C library's allocator keeps up to 64 MiB of freed memory
// for the next list or report instead of handing it back to the system at once. Without
// that, each result of tens of thousands of rows is built in fresh pages that the system
// must clear first (a quarter of a report's reading time on the server edition).
void setUpProcess();

} // namespace mx
