#pragma once

#include "core/data/helpers.h"
#include "report/datasource.h"

#include <QVariantMap>
#include <optional>

namespace mx {
struct SysParams;
}

namespace mx::report {

// The dataset names templates refer to.
inline const QString MasterName = QStringLiteral("主表");
inline const QString DetailName = QStringLiteral("从表");

// The display formats of the system parameters ("0.00" and the like).
struct NumberFormats {
    QString price = QStringLiteral("0.00");
    QString count = QStringLiteral("0.00");
    QString money = QStringLiteral("0.00");
};

// A variable as the designer's palette lists it.
struct VariableInfo {
    QString category;
    QString name;
};

// Everything a template sees: the master ("主表", one current row), the detail ("从表",
// all rows), the variables and the number formats.
struct Bindings {
    std::shared_ptr<const DataSource> master;
    int masterRow = 0;
    std::shared_ptr<const DataSource> detail;
    QVariantMap variables; // names compared without regard to case
    NumberFormats formats;
    CapitalsForm capitals = CapitalsForm::EveryDigit; // how SmallToBig writes an amount

    // SumRow 10, RecordCount of the detail, the company values of the system parameters,
    // the print date, and an empty period; `extra` (for example DateFrom, DateTo) wins.
    static Bindings standard(const SysParams &params, std::shared_ptr<const DataSource> master, int masterRow,
                             std::shared_ptr<const DataSource> detail, const QVariantMap &extra = {});

    // The value of a variable, or an invalid QVariant when it does not exist.
    std::optional<QVariant> variable(const QString &name) const;
};

// The variables every template gets, by category, in the designer's order.
const QList<VariableInfo> &standardVariables();

} // namespace mx::report
