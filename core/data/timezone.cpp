/*
 * Sets TZ to the system zone file unless TZ is already set.
 */
#include "core/data/timezone.h"

#include <QtGlobal>

namespace mx {

void readTimeZoneOnce()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

} // namespace mx
