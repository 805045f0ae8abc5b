#pragma once

#include <QVariant>

namespace mx::report {

// Null, invalid or blank text: prints empty under every format.
bool isBlankValue(const QVariant &v);

} // namespace mx::report
