// bench_goodsimport: the goods import of 50,000 rows, from .xlsx and from .xls.
//
//   bench_goodsimport [--edition 326|929] [--rows 50000]
//   bench_goodsimport --wide [--rows 60000]
//
// Writes the rows in the template's columns with our writers, then times for each file:
// reading the sheet as text (openWorkbook + readSheet), the dry run against a register
// that already holds 50,000 other goods, and the import in one transaction. The network
// edition uses the server of PGHOST/PGPORT/PGUSER (tools/pgtest.sh pgstart).
// --wide: sheets with one header cell at column 1000 and many two-cell rows (.xlsx and
// .csv), each read in a process of its own; prints the read's time and how much the
// process's peak memory grew (the cells present, not rows padded to the header: padded,
// the .xlsx took 1,674 MB more; expect well under 200 MB).
#include "core/data/accountsetstore.h"
#include "core/data/database.h"
#include "core/data/processsetup.h"
#include "core/masterdata/goodsimport.h"
#include "spreadsheet/sheetwriter.h"
#include "spreadsheet/workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace mx::masterdata;

namespace {

// One stdout stream for every report. report() flushes after each line, so results show while the
// next step runs and before the --wide children write to the same output.
QTextStream out(stdout);

// Builds each cell when a sheet writer asks for it, by the column's position in
// goodsImportFields() as main writes the header; columns 4, 5 and past 11 stay empty. Row 7, for
// example, gives 100000007 in column 0, 6900000000007 in column 1, M7 in column 3, and 8.5 and
// 9.25 in columns 7 and 8.
class GoodsRows : public mx::sheet::RowSource {
public:
    explicit GoodsRows(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    QVariant cell(int row, int column) const override
    {
        switch (column) {
        case 0:
            // 100000000 + row keeps every code distinct and unlike the OLD codes that fillRegister
            // stores.
            return double(100000000 + row); // codes written as numbers
        case 1:
            return 6900000000000.0 + row;
        case 2:
            return u"商品%1 六角螺丝"_s.arg(row);
        case 3:
            return u"M%1"_s.arg(row % 40);
        case 6:
            return u"个"_s;
        case 7:
            return 1.5 + row % 100;
        case 8:
            return 2.25 + row % 100;
        case 9:
            // Only every third row (0, 3, 6, and so on) has text here; the rest are null cells.
            return row % 3 ? QVariant() : QVariant(u"备注 %1"_s.arg(row));
        case 10:
            return 1000.0;
        case 11:
            return 5.0;
        default:
            return {};
        }
    }

private:
    int m_rows;
};

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Throughput is rows over the elapsed seconds: 50,000 rows in 2,000 ms prints 25000 rows/s.
void report(const QString &what, double millis, int rows)
{
    out << qSetFieldWidth(48) << Qt::left << what << qSetFieldWidth(0) << QString::number(millis, 'f', 0) << " ms   "
        << QString::number(rows / (millis / 1000.0), 'f', 0) << " rows/s\n";
    out.flush();
}

// Server settings come from the libpq environment variables, with local defaults; an unset
// PGPASSWORD leaves the password empty.
mx::ServerConfig pgConfig()
{
    mx::ServerConfig c;
    c.host = qEnvironmentVariable("PGHOST", u"127.0.0.1"_s);
    c.port = qEnvironmentVariable("PGPORT", u"5432"_s).toInt();
    c.user = qEnvironmentVariable("PGUSER", u"postgres"_s);
    c.password = qEnvironmentVariable("PGPASSWORD");
    return c;
}

// 50,000 goods already in the register, codes that the sheet does not use.
void fillRegister(mx::Database &db, int rows, int cls)
{
    // All inserts run in one transaction with a statement prepared once and rerun per row. Codes
    // are OLD0, OLD1, and so on, all in class cls.
    mx::Transaction tx(db);
    QSqlQuery q = db.prepare(u"INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpState) VALUES (:c, :n, :k, '启用')"_s);
    for (int i = 0; i < rows; ++i)
        db.run(q, {{u":c"_s, u"OLD%1"_s.arg(i)}, {u":n"_s, u"旧商品%1"_s.arg(i)}, {u":k"_s, cls}});
    tx.commit();
}

// Times three steps on one file: reading it into a text table, the dry run, and the import. It
// returns 1 at the first failure. On success it deletes every goods record whose code does not
// start with OLD, so the second file imports into the same register the first did.
int runFile(mx::Database &db, const QString &path, const QString &kind, int cls)
{
    QElapsedTimer t;
    t.start();
    QString error;
    auto book = mx::sheet::openWorkbook(path, &error);
    mx::TextTable table;
    if (!book || !book->readSheet(0, &table, &error)) {
        out << "read failed: " << error << "\n";
        return 1;
    }
    report(kind + u": read as text"_s, ms(t), int(table.rows.size()));

    GoodsImportMapping mapping;
    // Columns are mapped from the header text, which main wrote from the import fields' labels.
    mapping.columns = defaultColumns(table.header);
    mapping.classId = cls;
    mapping.state = u"启用"_s;
    GoodsImport imp(db);
    QList<ImportFault> faults;
    t.restart();
    const mx::Outcome dry = imp.dryRun(table, mapping, &faults);
    report(kind + u": dry run"_s, ms(t), int(table.rows.size()));
    // Any fault, not only a failed outcome, ends the run before the import.
    if (!dry || !faults.isEmpty()) {
        out << "dry run: " << dry.text << " " << faults.size() << " faults\n";
        return 1;
    }
    t.restart();
    int stored = 0;
    // stored counts the rows written and is the row count of the throughput line.
    const mx::Outcome o = imp.import(table, mapping, u"管理员"_s, {}, &stored);
    report(kind + u": import (one transaction)"_s, ms(t), stored);
    if (!o) {
        out << o.text << "\n";
        return 1;
    }
    // Leaves only fillRegister's rows; this is skipped when the import failed.
    db.exec(u"DELETE FROM ZlSpInfo WHERE SpCode NOT LIKE 'OLD%'"_s);
    return 0;
}

// The peak memory of this process so far, in MB.
long peakMb()
{
    // ru_maxrss is in KiB on Linux; dividing by 1024 gives whole MB, rounded down.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The child of --wide: reads one sheet and prints its time, rows and memory growth.
int readWide(const QString &path)
{
    // Growth is measured against the peak before the read. This is why each sheet gets a fresh
    // process: in one process, the first read's peak would hide the second's.
    const long before = peakMb();
    QElapsedTimer t;
    t.start();
    QString error;
    auto book = mx::sheet::openWorkbook(path, &error);
    mx::TextTable table;
    if (!book || !book->readSheet(0, &table, &error)) {
        out << "read failed: " << error << "\n";
        return 1;
    }
    out << qSetFieldWidth(48) << Qt::left << QFileInfo(path).fileName() + u": read"_s << qSetFieldWidth(0)
        << QString::number(ms(t), 'f', 0) << " ms   " << table.rows.size() << " rows, " << table.header.size()
        << " columns, peak memory +" << (peakMb() - before) << " MB\n";
    return 0;
}

// Writes the wide .xlsx and .csv to a temporary folder, then reads each in a child run of this
// program with --read-wide. It returns 1 if either child fails or runs past ten minutes, but both
// are tried.
int runWide(int rows)
{
    QTemporaryDir dir;
    const int farColumn = 999;
    QList<mx::sheet::Column> columns;
    // 1000 columns, with a title only at 0, 1 and 999; the others get an empty title.
    for (int c = 0; c <= farColumn; ++c)
        columns.append({c == 0 ? u"商品编码"_s : c == 1 ? u"商品名称"_s : c == farColumn ? u"备注"_s : QString(),
                        mx::sheet::CellKind::Text, 0, 12});
    // Only columns 0 and 1 hold values (row + 1 and a name); every other column is null.
    class TwoCells : public mx::sheet::RowSource {
    public:
        explicit TwoCells(int rows) : m_rows(rows) {}
        int rowCount() const override { return m_rows; }
        QVariant cell(int row, int column) const override
        {
            return column == 0 ? QVariant(row + 1) : column == 1 ? QVariant(u"螺丝"_s) : QVariant();
        }

    private:
        int m_rows;
    } source(rows);
    QString error;
    const QString xlsx = dir.filePath(u"wide.xlsx"_s), csv = dir.filePath(u"wide.csv"_s);
    if (!mx::sheet::writeXlsx(xlsx, u"S"_s, columns, source, &error))
        qFatal("%s", qPrintable(error));
    // 998 commas after the second title put 备注 in field 1000 (index 999), as in the .xlsx; data
    // rows stay two fields long.
    QByteArray text = "商品编码,商品名称" + QByteArray(farColumn - 1, ',') + "备注\n";
    for (int r = 1; r <= rows; ++r)
        text += QByteArray::number(r) + ",螺丝\n";
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(csv));
    f.close();
    out << "wide sheets: " << rows << " rows of two cells, one header cell at column " << farColumn + 1 << "\n";
    out.flush();
    int status = 0;
    for (const QString &file : {xlsx, csv}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {u"--read-wide"_s, file});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess(); // as the programs do
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The value after the first occurrence of name, or def when the flag is absent or is the last
    // argument.
    auto option = [&](const QString &name, const QString &def) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
    };
    // The child mode is checked first, since its command line holds only --read-wide and a path.
    if (args.contains(u"--read-wide"_s))
        return readWide(option(u"--read-wide"_s, {}));
    if (args.contains(u"--wide"_s))
        return runWide(option(u"--rows"_s, u"60000"_s).toInt());
    const bool server = option(u"--edition"_s, u"326"_s) == u"929"_s;
    const int rows = option(u"--rows"_s, u"50000"_s).toInt();

    QTemporaryDir dir;
    QList<mx::sheet::Column> columns;
    // The header row is the import fields' labels, with every column written as text.
    for (const ImportField &f : goodsImportFields())
        columns.append({f.label, mx::sheet::CellKind::Text, 0, 12});
    const GoodsRows source(rows);
    QString error;
    const QString xlsx = dir.filePath(u"goods.xlsx"_s), xls = dir.filePath(u"goods.xls"_s);
    if (!mx::sheet::writeXlsx(xlsx, u"商品"_s, columns, source, &error)
        || !mx::sheet::writeXls(xls, u"商品"_s, columns, source, &error))
        qFatal("%s", qPrintable(error));

    mx::Database db(u"bench"_s);
    QString dbName;
    const mx::ServerConfig cfg = pgConfig();
    if (server) {
        // A fresh database per run: mxbench_ followed by the first 12 hex digits of a UUID.
        dbName = u"mxbench_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        mx::Database admin(u"bench-admin"_s);
        // Creation runs over a separate connection to the postgres database; template0 with UTF8
        // gives an empty database in that encoding.
        if (!admin.openServer(cfg, u"postgres"_s, &error))
            qFatal("%s", qPrintable(error));
        admin.exec(u"CREATE DATABASE "_s + dbName + u" ENCODING 'UTF8' TEMPLATE template0"_s);
        if (!db.openServer(cfg, dbName, &error))
            qFatal("%s", qPrintable(error));
        mx::accountset::createTables(db);
    } else {
        const QString file = dir.filePath(u"bench.MDB"_s);
        if (!mx::accountset::buildTemplateFile(file, &error) || !db.openFile(file, &error))
            qFatal("%s", qPrintable(error));
    }
    // One class serves both the old goods and the imported ones.
    const int cls =
        db.scalar(u"INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, '五金') RETURNING MainID"_s).toInt();
    fillRegister(db, rows, cls);
    out << (server ? "PostgreSQL" : "SQLite") << ": " << rows << " goods rows, register holding " << rows
        << " other goods\n";
    // Bitwise | makes both files always run; status is 1 if either failed.
    int status = runFile(db, xlsx, u".xlsx"_s, cls) | runFile(db, xls, u".xls"_s, cls);
    db.close();
    // Our own connection is closed first, and the drop uses FORCE to end other sessions. If the
    // admin connection fails, the database stays.
    if (server) {
        mx::Database admin(u"bench-drop"_s);
        if (admin.openServer(cfg, u"postgres"_s, &error))
            admin.exec(u"DROP DATABASE IF EXISTS "_s + dbName + u" WITH (FORCE)"_s);
    }
    return status;
}
