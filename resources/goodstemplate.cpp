// Writes the goods import template: one titled column per importable goods field, in the
// order of the import's mapping boxes, so a sheet made from it maps itself.
#include "core/masterdata/goodsimport.h"
#include "spreadsheet/sheetwriter.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {
class NoRows : public mx::sheet::RowSource {
public:
    int rowCount() const override { return 0; }
    QVariant cell(int, int) const override { return {}; }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: mxgoodstemplate FILE.xls\n";
        return 2;
    }
    QList<mx::sheet::Column> columns;
    for (const auto &f : mx::masterdata::goodsImportFields())
        columns.append({f.label, mx::sheet::CellKind::Text, 0, f.field == u"SpNote"_s ? 30 : 14});
    QString error;
    if (!mx::sheet::writeXls(app.arguments().at(1), u"商品资料"_s, columns, NoRows(), &error)) {
        err << error << '\n';
        return 1;
    }
    return 0;
}
