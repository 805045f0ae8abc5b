#pragma once

#include <QString>

namespace mx::test {

// The source tree, with no trailing slash. CTest names it in each test's environment
// (MX_SOURCE_DIR) rather than on the compile line, so test objects do not depend on
// where the tree was cloned and stay shared in the compiler cache. Aborts when unset.
QString sourceDir();

} // namespace mx::test
