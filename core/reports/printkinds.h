#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mx {

// The print kinds: each names the template a printout uses. The order and the numbering
// from 0 are fixed (callers and stored settings use the numbers).
enum class TBillType {
    btCKJH, btCKTH, btSXCH, btSXTH, btSPRK, btSPCK, btKCPD, btSRDJ, btZCDJ, btSXSK,
    btCKFK, btNotGet, btNotPay, btSXDetail, btSTDetail, btJHDetail, btTHDetail, btRKDetail,
    btCKDetail, btPDDetail, btSRDetail, btZCDetail, btSKCount, btFKCount, btDayReport,
    btMonthReport, btYearReport, btCustomReport, btInOutReport, btStockView, btFKDetail,
    btSKDetail, btSpCos, btEmpCos, btCusCos, btSCRK, btLRTH, btJHRK, btJCHR, btLRCH,
    btJHCK, btJRHC, btGYGHSum, btGYTHSum, btGYGHDetail, btGYTHDetail, btSPCKSum, btSPTHSum,
    btKHSXSUM, btKHSTSUM, btKHSXDetail, btKHSTDetail, btSPSXSum, btSPSTSum, btDeptSCRKSUM,
    btDeptSCRKDETAIL, btSpSCRKSum, btSpSCRKDetail, btLRTHSUM, btLRCKSUM, btLRTHDetail,
    btLRCKDETAIL, btSPLRRKSum, btSPLRCKSUM, btckdb, btDBDetail, btJRHCDetail, btJCHRDetail,
    btJHRKDetail, btJHCHDetail,
};
inline constexpr int PrintKindCount = 70;

// "btCKJH" and back (the name is compared without regard to case).
QString printKindName(TBillType kind);
std::optional<TBillType> printKindFromName(const QString &name);

// A bill kind: printed from a bill's header row and its lines.
struct BillPrintKind {
    TBillType kind;
    QString templateName; // without extension, e.g. "采购进货"
    QString headerTable;  // e.g. "CKJH"
    QString headerSql;    // the header row, with the warehouse's name (CKName) where it has one
    QString detailSql;    // the lines with the names the templates use; parameter :sCode
};

// A report kind: printed from the rows a report window shows.
struct ReportPrintKind {
    TBillType kind;
    QString templateName;
    QString windowClass; // the window that prints it, e.g. "TfrmGYGHSum"
};

const QList<BillPrintKind> &billPrintKinds();     // 19 kinds
const QList<ReportPrintKind> &reportPrintKinds(); // 36 kinds
const BillPrintKind *findBillPrintKind(TBillType kind);
const ReportPrintKind *findReportPrintKind(TBillType kind);

// Templates are HTML files of our own format under Reports/.
inline const QString TemplateExtension = QStringLiteral(".html");
// The template's file name ("采购进货.html"), empty for a kind without a template.
QString templateFileName(TBillType kind);
// The full path below the application folder (AppPath ends in "/"); empty when none.
QString templatePath(const QString &appPath, TBillType kind);

} // namespace mx
