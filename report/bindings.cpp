/*
 * Builds the values a template sees from the system parameters and a master/detail pair, and looks
 * variables up without regard to case. standard fills fixed defaults, then lets each extra entry
 * replace any existing key that differs only in case. variable scans the map in key order and
 * returns the first case-insensitive match.
 */
#include "report/bindings.h"

#include "core/data/sysparams.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace mx::report {

const QList<VariableInfo> &standardVariables()
{
    // The palette also lists Page, Pages and Line, which standard() does not store; the expression
    // parser supplies those itself.
    static const QList<VariableInfo> vars{
        {u"Morvix软件变量"_s, u"SumRow"_s},       {u"Morvix软件变量"_s, u"RecordCount"_s},
        {u"企业信息"_s, u"CompanyName"_s},        {u"企业信息"_s, u"CompanyPhone"_s},
        {u"企业信息"_s, u"CompanyFax"_s},         {u"企业信息"_s, u"CompanyMan"_s},
        {u"企业信息"_s, u"CompanyEmail"_s},       {u"企业信息"_s, u"CompanyAddress"_s},
        {u"打印"_s, u"PrintDate"_s},              {u"打印"_s, u"DateFrom"_s},
        {u"打印"_s, u"DateTo"_s},                 {u"打印"_s, u"Page"_s},
        {u"打印"_s, u"Pages"_s},                  {u"打印"_s, u"Line"_s},
    };
    return vars;
}

Bindings Bindings::standard(const SysParams &params, std::shared_ptr<const DataSource> master, int masterRow,
                            std::shared_ptr<const DataSource> detail, const QVariantMap &extra)
{
    Bindings b;
    b.master = std::move(master);
    b.masterRow = masterRow;
    b.detail = std::move(detail);
    b.formats = {params.PriceSet, params.CountSet, params.MoneySet};
    b.capitals = CapitalsForm(params.CapitalsForm);
    // The company values reach the template as they stand: no quoting to undo.
    b.variables = {
        {u"SumRow"_s, 10},
        {u"RecordCount"_s, b.detail ? b.detail->rowCount() : 0},
        {u"CompanyName"_s, params.CompanyName},
        {u"CompanyPhone"_s, params.CompanyPhone},
        {u"CompanyFax"_s, params.CompanyFax},
        {u"CompanyMan"_s, params.CompanyMan},
        {u"CompanyEmail"_s, params.CompanyEmail},
        {u"CompanyAddress"_s, params.CompanyAddr},
        {u"PrintDate"_s, QDate::currentDate().toString(u"yyyy-MM-dd"_s)},
        {u"DateFrom"_s, QString()},
        {u"DateTo"_s, QString()},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // keys() returns a copy, so removing during the loop does not disturb it. With extra
        // {datefrom: …}, the entry DateFrom is removed and datefrom inserted, leaving one entry.
        for (const QString &k : b.variables.keys())
            if (k.compare(it.key(), Qt::CaseInsensitive) == 0)
                b.variables.remove(k);
        b.variables.insert(it.key(), it.value());
    }
    return b;
}

std::optional<QVariant> Bindings::variable(const QString &name) const
{
    for (auto it = variables.begin(); it != variables.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return std::nullopt;
}

} // namespace mx::report
