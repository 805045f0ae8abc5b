// bench_grid: the list grid on a large account set (see mxbench-gen).
//   bench_grid --db FILE | --server DBNAME [--out DIR] [--sql "SELECT ..."] [--runs N]
// Loads the goods list into a DataGrid, sorts it by name (pinyin) and by price, exports it
// to .xlsx, and prints the time of each step with the process's peak memory after it. The
// load runs N times (default 3), each after the engine's own client ran the same SELECT.
#include "benchdb.h"
#include "benchline.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridexport.h"
#include "core/data/database.h"
#include "core/data/processsetup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Peak resident memory of the process so far, in MiB.
double peakMiB()
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void report(const char *step, qint64 ms, const QString &extra = {})
{
    QTextStream(stdout) << QString::fromLatin1(step).leftJustified(28) << QString::number(ms).rightJustified(7)
                        << " ms   peak " << QString::number(peakMiB(), 'f', 1) << " MiB" << (extra.isEmpty() ? u""_s : u"   "_s + extra)
                        << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess(); // as the programs do
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString file, serverDb, outDir = QDir::tempPath(), sql = u"SELECT * FROM ZlSpInfo"_s;
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--db"_s)
            file = args[i + 1];
        else if (args[i] == u"--out"_s)
            outDir = args[i + 1];
        else if (args[i] == u"--sql"_s)
            sql = args[i + 1];
        else if (args[i] == u"--server"_s)
            serverDb = args[i + 1];
        else if (args[i] == u"--runs"_s)
            runs = qMax(1, args[i + 1].toInt());
    }
    const bool server = !serverDb.isEmpty();
    if (file.isEmpty() == serverDb.isEmpty()) {
        QTextStream(stderr) << "usage: bench_grid --db FILE | --server DBNAME [--out DIR] [--sql SELECT] [--runs N]\n";
        return 2;
    }
    mx::Database db(u"bench"_s);
    QString error;
    if (!(server ? db.openServer(benchdb::serverConfig(), serverDb, &error) : db.openFile(file, &error))) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    report("start", 0);

    mx::DataGrid grid;
    grid.resize(1200, 700);
    grid.show();
    QElapsedTimer t;
    benchline::Series load, bare, driver;
    for (int r = 0; r < runs; ++r) {
        bare.add(benchline::bareClient(server, server ? serverDb : file, sql));
        // The same rows read through the Qt driver, every value a QVariant first: a reference
        // only, no window reads its rows that way any more.
        driver.add(benchline::measure([&] {
            QSqlQuery q = db.exec(sql);
            grid.load(q);
        }));
        t.restart();
        int batches = 0;
        load.add(benchline::measure([&] {
            grid.open(db, sql, {}, [&](int) {
                ++batches;
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        }));
        report("load", t.elapsed(),
               u"%1 rows, %2 columns, %3 paint breaks"_s.arg(grid.rowCount()).arg(grid.columnCount()).arg(batches));
    }
    report("bare client, same SELECT", qint64(bare.medianWall()), u"median of %1"_s.arg(runs));
    report("load through the Qt driver", qint64(driver.medianWall()),
           u"cpu %1 ms"_s.arg(driver.medianCpu(), 0, 'f', 1));
    benchline::emitLine(u"grid load, %1 rows of ZlSpInfo"_s.arg(grid.rowCount()), server, load, bare);
    benchline::emitLine(u"grid load through the Qt driver (reference)"_s, server, driver, bare);

    t.restart();
    grid.titleClick(grid.columnOfField(u"SpName"_s));
    QApplication::processEvents();
    report("sort by name (pinyin)", t.elapsed(), grid.text(0, grid.columnOfField(u"SpName"_s)));
    t.restart();
    grid.titleClick(grid.columnOfField(u"SpName"_s));
    QApplication::processEvents();
    report("sort by name, descending", t.elapsed());
    t.restart();
    grid.titleClick(grid.columnOfField(u"SpPrice"_s));
    QApplication::processEvents();
    report("sort by price", t.elapsed());
    t.restart();
    grid.titleClick(grid.columnOfField(u"InputDate"_s));
    QApplication::processEvents();
    report("sort by input date", t.elapsed());
    grid.titleClick(grid.columnOfField(u"SpName"_s));

    // What the export reads from the grid, without the writer.
    t.restart();
    qint64 cells = 0;
    const QList<int> shown = grid.shownColumns();
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c : shown)
            cells += grid.cellValue(r, c).isValid();
    report("walk all cells", t.elapsed(), u"%1 non-null cells"_s.arg(cells));

    const QString xlsx = QDir(outDir).filePath(u"bench_grid.xlsx"_s);
    QFile::remove(xlsx);
    t.restart();
    if (!mx::ExportGridToXls(&grid, u"商品资料"_s, xlsx, &error)) {
        QTextStream(stderr) << "export failed: " << error << "\n";
        return 1;
    }
    report("export .xlsx", t.elapsed(), u"%1 KiB"_s.arg(QFileInfo(xlsx).size() / 1024));
    QFile::remove(xlsx);
    return 0;
}
