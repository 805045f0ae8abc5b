/*
 * Reads MX_SOURCE_DIR from the environment and aborts the process with qFatal when it is empty.
 */
#include "tests/support/sourcedir.h"

#include <QtGlobal>

namespace mx::test {

QString sourceDir()
{
    const QString dir = qEnvironmentVariable("MX_SOURCE_DIR");
    if (dir.isEmpty())
        qFatal("MX_SOURCE_DIR is not set: run the test through ctest (./test)");
    return dir;
}

} // namespace mx::test
