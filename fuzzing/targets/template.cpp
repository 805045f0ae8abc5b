// Report templates: files under Reports/ that users edit, copy and pass around.
#include "core/data/money.h"
#include "core/data/sysparams.h"
#include "fuzzing/fuzzsupport.h"
#include "report/bindings.h"
#include "report/expander.h"
#include "report/reporttemplate.h"

using namespace Qt::StringLiterals;
using namespace mx::report;

namespace {

// Built once on the first call and shared by every input. The master has one row and the detail
// three, with Chinese column names, money values and text holding '&' and '<', so every expansion
// has to escape them.
const Bindings &bindings()
{
    static const Bindings b = [] {
        mx::RowSet master;
        master.columns = {u"BillCode"_s, u"dDate"_s, u"BillMoney"_s, u"IsSH"_s, u"金额"_s};
        master.rows << QVariantList{u"JH.20240315-00001"_s, u"2024-03-15 00:00:00"_s,
                                    mx::Money::fromUnits(630000).toVariant(), true, 12.5};
        mx::RowSet detail;
        detail.columns = {u"序号"_s, u"商品名称"_s, u"数量"_s, u"金额"_s, u"dDate"_s};
        for (int i = 1; i <= 3; ++i)
            detail.rows << QVariantList{i, u"商品<%1>&"_s.arg(i), 2.0, mx::Money::fromUnits(105000 * i).toVariant(),
                                        QDate(2024, 3, i)};
        mx::SysParams p;
        p.CompanyName = u"公司 & <名称>"_s;
        // Master row 0 is used. DateFrom and DateTo in the extra map replace the empty period that
        // standard() sets.
        return Bindings::standard(p, makeSource(master), 0, makeSource(detail),
                                  {{u"DateFrom"_s, u"2024-03-01"_s}, {u"DateTo"_s, u"2024-03-31"_s}});
    }();
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    mx::fuzz::ensureApp();
    const QString text = QString::fromUtf8(mx::fuzz::bytes(data, size));
    QString error;
    // Any bytes are accepted as input; a template that is refused must come with a non-empty
    // message.
    const auto tpl = ReportTemplate::parse(text, u"fuzz.html"_s, &error);
    if (!tpl) {
        MX_FUZZ_CHECK(!error.isEmpty(), text);
        return 0;
    }

    // What the designer saves reads back as the same template.
    const auto again = ReportTemplate::parse(tpl->toText(), u"fuzz.html"_s, &error);
    MX_FUZZ_CHECK(again.has_value(), error);
    MX_FUZZ_CHECK(again->title == tpl->title, tpl->title);
    MX_FUZZ_CHECK(again->page.toText() == tpl->page.toText(), tpl->page.toText());
    // Section html is compared trimmed, so toText may add or drop whitespace around a section
    // without failing the check.
    MX_FUZZ_CHECK(again->header.html.trimmed() == tpl->header.html.trimmed(), tpl->header.html);
    MX_FUZZ_CHECK(again->footer.html.trimmed() == tpl->footer.html.trimmed(), tpl->footer.html);
    MX_FUZZ_CHECK(again->body.html.trimmed() == tpl->body.html.trimmed(), tpl->body.html);

    // Every part fills or fails with a message that names the place.
    Expander ex(*tpl, bindings());
    for (const Section *s : {&tpl->header, &tpl->body, &tpl->footer}) {
        // Page 1 of 2 is passed so that Page and Pages are allowed in every section. Line is still
        // refused outside a repeated row, which exercises the error path.
        const auto out = ex.expand(*s, 1, 2);
        if (!out)
            MX_FUZZ_CHECK(!ex.error().isEmpty(), s->html);
    }
    return 0;
}
