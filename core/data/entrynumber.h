#pragma once

#include "core/data/money.h"

#include <QString>

namespace mx {

// Why a number entered into a register (a price, a stock limit, a balance) was refused.
enum class EntryFault { None, NotNumber, Negative, TooManyDecimals, OutOfRange };

// Reads such a number as the register's inputs take it: digits with one optional point, no
// sign and no exponent, at most four decimals (what is stored, so nothing is rounded away)
// and at most InputLimit. *out is set only when the result is EntryFault::None.
EntryFault readEntryNumber(const QString &text, Money *out);

// The warning for a refused entry number: "<label>...，请重新输入。".
QString entryFaultText(const QString &label, EntryFault fault);

} // namespace mx
