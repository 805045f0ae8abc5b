#pragma once

namespace mx {

// Called at the start of a program, before any date is read: every date read as local
// time asks the C library for the time zone, and with TZ unset it looks /etc/localtime up
// on the file system again for each value (a fifth of a report's time). Naming that same
// file in TZ keeps the zone as it is and has it read once. A TZ already set is left alone.
void readTimeZoneOnce();

} // namespace mx
