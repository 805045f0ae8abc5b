// Workbooks written by programs nobody here wrote, read as the import reads them: SheetJS
// and exceljs (kept as small files in files/, with the scripts that made them), LibreOffice
// and openpyxl (run at test time). Numbers, codes whose zeros come from the cell format,
// text numbers, dates, formulas with and without their stored results, error values and a
// hidden first sheet; LibreOffice's own text of every cell is the oracle.
#include "spreadsheet/workbook.h"
#include "tests/support/sourcedir.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace mx::sheet;
using mx::TextRow;
using mx::TextTable;

// A missing peer program skips the test on a developer's machine and fails it in ./test,
// which installs every peer.
#define MX_PEER_MISSING(why)                                                                                           \
    do {                                                                                                               \
        if (qEnvironmentVariableIsEmpty("MX_TEST_REQUIRE_PG"))                                                         \
            QSKIP(why);                                                                                                \
        QFAIL(why);                                                                                                    \
    } while (false)

namespace {

// openpyxl writes formulas without their results, as a script does.
const char *const OpenpyxlScript = R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
old = wb.active
old.title = '旧数据'
old.append(['商品编码', '商品名称'])
old.append(['X9', '旧表'])
old.sheet_state = 'hidden'
ws = wb.create_sheet('商品')
ws.append(['商品编码', '商品名称', '入库价', '出库价', '商品条码', '备注'])
ws.append([456, '六角螺丝', 1.2, '=C2*1.5', '6901234567890', datetime.date(2026, 3, 15)])
ws.append(['A-02', '="扳"&"手"', 2.5, '=C3*2', 6901234567891, 'x'])
ws.append([7, '铁丝', '=1/0', 3, None, None])
ws['A2'].number_format = '000000'
ws['A4'].number_format = '000000'
ws['F2'].number_format = 'yyyy-mm-dd'
wb.active = 1
wb.save(sys.argv[1])
)";

// RFC 4180 as LibreOffice writes it.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                field += text.at(++i);
            else if (ch == u'"')
                quoted = false;
            else
                field += ch;
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            row << field;
            field.clear();
        } else if (ch == u'\n') {
            rows << (row << field);
            row.clear();
            field.clear();
        } else if (ch != u'\r') {
            field += ch;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

} // namespace

class TestPeerFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_soffice;
    QString m_profile;
    bool m_openpyxl = false;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    bool soffice(const QStringList &args, QString *why)
    {
        QProcess p;
        p.start(m_soffice, QStringList{u"--headless"_s, u"-env:UserInstallation="_s + QUrl::fromLocalFile(m_profile).toString()}
                               + args);
        if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *why = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_profile = m_dir.filePath(u"lo-profile"_s);
        const QString files = mx::test::sourceDir() + u"/tests/sheet/files/"_s;
        for (const QString &f : {u"sheetjs.xls"_s, u"sheetjs.xlsx"_s, u"exceljs.xlsx"_s})
            QVERIFY(QFile::copy(files + f, path(f)));
        QProcess py;
        py.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(OpenpyxlScript), path(u"openpyxl.xlsx"_s)});
        m_openpyxl = py.waitForFinished(120000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
        if (!m_openpyxl)
            qWarning("openpyxl: %s", py.readAllStandardError().constData());
        m_soffice = QStandardPaths::findExecutable(u"soffice"_s);
        QString why;
        if (!m_soffice.isEmpty() && m_openpyxl) {
            // LibreOffice's own .xls and .xlsx of the openpyxl workbook: it computes the
            // formulas openpyxl left without results and stores them (a text result in a
            // STRING record of the .xls, an error value).
            QDir().mkpath(path(u"lo"_s));
            for (const QString &kind : {u"xls"_s, u"xlsx"_s}) {
                QVERIFY2(soffice({u"--convert-to"_s, kind, u"--outdir"_s, path(u"lo"_s), path(u"openpyxl.xlsx"_s)}, &why),
                         qPrintable(why));
                QVERIFY(QFile::rename(path(u"lo/openpyxl."_s + kind), path(u"libreoffice."_s + kind)));
            }
        }
    }

    // Every file opens on its visible sheet and reads as the spreadsheet program shows it:
    // the code 456 under "000000" as 000456 (its value stays 456), the barcode stored as text,
    // the date as yyyy-MM-dd, a formula as its stored result. A formula without a result or
    // with an error value is a fault of its cell, never a value.
    void readsLikeItsWriter_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("errorRow");  // row 4: 000007 with =1/0 as its price
        QTest::addColumn<bool>("results");   // formulas carry their results
        QTest::newRow("SheetJS .xls (refused by FreeXL)") << u"sheetjs.xls"_s << false << true;
        QTest::newRow("SheetJS .xlsx") << u"sheetjs.xlsx"_s << false << true;
        QTest::newRow("exceljs .xlsx") << u"exceljs.xlsx"_s << true << true;
        QTest::newRow("LibreOffice .xls") << u"libreoffice.xls"_s << true << true;
        QTest::newRow("LibreOffice .xlsx") << u"libreoffice.xlsx"_s << true << true;
        QTest::newRow("openpyxl .xlsx") << u"openpyxl.xlsx"_s << true << false;
    }
    void readsLikeItsWriter()
    {
        QFETCH(QString, file);
        QFETCH(bool, errorRow);
        QFETCH(bool, results);
        if (!m_openpyxl && (file.startsWith(u"openpyxl"_s) || file.startsWith(u"libreoffice"_s)))
            MX_PEER_MISSING("python3-openpyxl not installed");
        if (file.startsWith(u"libreoffice"_s) && m_soffice.isEmpty())
            MX_PEER_MISSING("soffice not installed");

        QString error;
        const auto book = openWorkbook(path(file), &error);
        QVERIFY2(book, qPrintable(error));
        QCOMPARE(book->sheetNames(), (QStringList{u"旧数据"_s, u"商品"_s}));
        QCOMPARE(book->activeSheet(), 1); // the first sheet is hidden
        TextTable t;
        QVERIFY2(book->readSheet(1, &t, &error), qPrintable(error));
        QCOMPARE(t.header, (QStringList{u"商品编码"_s, u"商品名称"_s, u"入库价"_s, u"出库价"_s, u"商品条码"_s, u"备注"_s}));
        QCOMPARE(t.rows.size(), errorRow ? 3 : 2);

        const TextRow &a = t.rows.at(0);
        QCOMPARE(a.number, 2);
        QCOMPARE(a.text(0), u"000456"_s);
        QCOMPARE(a.cells.value(0), u"456"_s);
        QCOMPARE(a.text(1), u"六角螺丝"_s);
        QCOMPARE(a.cells.value(2), u"1.2"_s);
        if (results) {
            QCOMPARE(a.cells.value(3), u"1.8"_s);
            QVERIFY(a.faults.isEmpty());
        } else {
            QVERIFY2(a.faults.value(3).contains(u"公式没有保存计算结果"_s), qPrintable(a.faults.value(3)));
            QVERIFY(a.cells.value(3).isEmpty());
        }
        QCOMPARE(a.text(4), u"6901234567890"_s);
        QCOMPARE(a.text(5), u"2026-03-15"_s);

        const TextRow &b = t.rows.at(1);
        QCOMPARE(b.text(0), u"A-02"_s);
        QCOMPARE(b.text(1), results ? u"扳手"_s : QString());
        QCOMPARE(b.faults.contains(1), !results);
        QCOMPARE(b.cells.value(3), results ? u"5"_s : QString());
        QCOMPARE(b.text(4), u"6901234567891"_s);
        QCOMPARE(b.text(5), u"x"_s);

        if (errorRow) {
            const TextRow &c = t.rows.at(2);
            QCOMPARE(c.number, 4);
            QCOMPARE(c.text(0), u"000007"_s);
            QVERIFY(c.cells.value(2).isEmpty());
            const QString why = c.faults.value(2);
            QVERIFY2(why.contains(results ? u"#DIV/0!"_s : u"公式没有保存计算结果"_s), qPrintable(why));
        }

        // LibreOffice's text of each cell, as it shows it, is what the import reads.
        if (m_soffice.isEmpty())
            MX_PEER_MISSING("soffice not installed");
        const QString out = path(u"csv-"_s + file);
        QString why;
        QVERIFY2(soffice({u"--convert-to"_s, u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,2"_s,
                          u"--outdir"_s, out, path(file)},
                         &why),
                 qPrintable(why));
        QFile csv(out + u'/' + QFileInfo(file).completeBaseName() + u"-商品.csv"_s);
        QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(csv.fileName()));
        const QList<QStringList> shown = parseCsv(QString::fromUtf8(csv.readAll()));
        QCOMPARE(shown.value(0), t.header);
        int compared = 0;
        for (const TextRow &r : t.rows) {
            const QStringList lo = shown.value(r.number - 1);
            for (int c = 0; c < t.header.size(); ++c) {
                if (r.faults.contains(c))
                    continue;
                QCOMPARE(r.text(c), lo.value(c).trimmed());
                ++compared;
            }
        }
        QVERIFY(compared >= 12);
    }
};

QTEST_GUILESS_MAIN(TestPeerFiles)
#include "test_peerfiles.moc"
