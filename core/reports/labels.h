#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"
#include "core/reports/printdata.h"

#include <QList>
#include <QString>

namespace mx {

// The label templates delivered under Reports/: a label sheet prints its body once per
// label row (the master), "labels=COLUMNSxROWS" to a page.
struct LabelTemplate {
    QString name;    // the file's name without extension, as the user picks it
    QString caption; // what the print dialog lists
};
const QList<LabelTemplate> &labelTemplates();
// The template file of a label template name: a delivered one or one the user made beside
// them under Reports/. Empty, with the reason in *error, for a name that is no plain file
// name or names no file.
QString labelTemplatePath(const QString &appPath, const QString &name, QString *error);

// How many labels a goods gets.
struct LabelRequest {
    QString spCode;
    int copies = 1;
};
inline constexpr int MaxLabelsPerGoods = 1000;
inline constexpr int MaxLabels = 20000;

// The rows a label prints, one per label: 商品编码, 商品名称, 规格型号, 颜色, 品牌, 单位, 条码,
// 入库价, 售价 (the goods' sale price), 单据编号 (the bill of a receipt's labels, else empty).
// Goods in the order asked; a code that names no goods, a count below 1 or above
// MaxLabelsPerGoods, or more than MaxLabels in all is refused with its reason.
Outcome loadGoodsLabels(Database &db, const QList<LabelRequest> &requests, RowSet *labels);

// The labels of a purchase receipt: one per received piece (a line of 24 gives 24 labels; a
// part piece counts as one), or one per line.
enum class ReceiptLabels { PerPiece, PerLine };
Outcome loadReceiptLabels(Database &db, const QString &billCode, ReceiptLabels per, RowSet *labels);

} // namespace mx
