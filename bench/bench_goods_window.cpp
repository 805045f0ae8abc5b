// bench_goods_window: the goods list window and the goods picker on a large account set
// (see mxbench-gen).
//   bench_goods_window --db FILE [--out DIR] [--runs N]   open, sort by name, export to .xlsx, picker
//   bench_goods_window --server DBNAME ...       the same on the server of PGHOST/PGPORT/PGUSER
//   bench_goods_window --print-sql               the SELECT the window lists with
//   bench_goods_window --db FILE --open-only     only the opening (for a profiler)
// Opens the page "TfrmZlSp" as the main menu does (module registry, a client context on
// the account set, offscreen), waits until its grid has loaded, sorts by a click on the
// name title, exports through the window's export function (only the file dialog is
// skipped), then prepares the goods picker as a bill opens it (class tree, every goods
// record in use, counting the grid loads), and prints the time of each step with the peak
// memory (getrusage). The opening runs N times (default 3), each after the engine's own
// client (sqlite3, psql) ran the window's SELECT with its rows thrown away.
#include "benchdb.h"
#include "benchline.h"
#include "client/base/tfrmbasemanager.h"
#include "client/masterdata/pickerwindows.h"
#include "client/shell/moduleregistry.h"
#include "client/widgets/datagrid.h"
#include "client/widgets/gridexport.h"
#include "core/data/tdm.h"
#include "core/data/processsetup.h"
#include "core/masterdata/registerservice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // KiB on Linux
}

void report(const char *step, qint64 ms, const QString &extra = {})
{
    QTextStream(stdout) << QString::fromLatin1(step).leftJustified(30) << QString::number(ms).rightJustified(7)
                        << " ms   peak " << QString::number(peakMiB(), 'f', 1) << " MiB"
                        << (extra.isEmpty() ? u""_s : u"   "_s + extra) << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    mx::setUpProcess(); // as the programs do
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString file, serverDb, outDir = QDir::tempPath();
    int runs = 3;
    bool printSql = false, openOnly = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--print-sql"_s)
            printSql = true;
        else if (args[i] == u"--open-only"_s)
            openOnly = true;
        else if (args[i] == u"--db"_s && i + 1 < args.size())
            file = args[++i];
        else if (args[i] == u"--server"_s && i + 1 < args.size())
            serverDb = args[++i];
        else if (args[i] == u"--runs"_s && i + 1 < args.size())
            runs = qMax(1, args[++i].toInt());
        else if (args[i] == u"--out"_s && i + 1 < args.size())
            outDir = args[++i];
    }
    const mx::masterdata::RegisterDef &goods = mx::masterdata::registerDef(mx::masterdata::RegisterId::Goods);
    // the statement of the window's first listing: every goods record, no filter
    const QString listSql = mx::masterdata::listStatement(goods.table, goods.columns, {}, goods.keyField);
    if (printSql) {
        QTextStream(stdout) << listSql << "\n";
        return 0;
    }
    const bool server = !serverDb.isEmpty();
    if (file.isEmpty() == serverDb.isEmpty()) {
        QTextStream(stderr) << "usage: bench_goods_window --db FILE | --server DBNAME [--out DIR] [--runs N] | "
                               "--print-sql\n";
        return 2;
    }

    // An application folder of its own: the layout file the window saves on close goes there.
    QTemporaryDir appDir;
    QDir(appDir.path()).mkpath(u"GridDB"_s);
    mx::SysParams params;
    params.AppPath = appDir.path() + u'/';
    params.CurUserCode = u"admin"_s;
    params.CurUserName = u"admin"_s;
    params.DBType = server ? 929 : 326;
    params.CurDBName = serverDb;
    mx::Tdm tdm(params, u"bench"_s);
    QString error;
    if (!(server ? tdm.db().openServer(benchdb::serverConfig(), serverDb, &error) : tdm.db().openFile(file, &error))) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    mx::ClientContext ctx{tdm, params};
    report("start", 0);

    const mx::PageFactory *factory = mx::findPage(goods.windowClass);
    if (!factory) {
        QTextStream(stderr) << "no page " << goods.windowClass << "\n";
        return 1;
    }
    QElapsedTimer t;
    std::unique_ptr<QWidget> page;
    mx::DataGrid *grid = nullptr;
    benchline::Series opening, bare;
    for (int r = 0; r < runs; ++r) {
        if (!openOnly)
            bare.add(benchline::bareClient(server, server ? serverDb : file, listSql));
        page.reset();
        t.restart();
        const double cpu0 = benchline::cpuNowMs();
        page.reset((*factory)(ctx));
        auto *manager = qobject_cast<mx::TfrmBaseManager *>(page.get());
        grid = manager ? manager->grid() : nullptr;
        if (!grid) {
            QTextStream(stderr) << "the page has no grid\n";
            return 1;
        }
        page->resize(1280, 760);
        page->show(); // lists every goods record under the class tree's root
        while (!grid->isOpen())
            QApplication::processEvents();
        QApplication::processEvents();
        opening.add({double(t.nsecsElapsed()) / 1e6, benchline::cpuNowMs() - cpu0});
        report("open the list", t.elapsed(),
               u"%1 rows, %2 columns"_s.arg(grid->rowCount()).arg(grid->shownColumns().size()));
        if (openOnly)
            return 0;
    }
    report("bare client, same SELECT", qint64(bare.medianWall()), u"median of %1"_s.arg(runs));
    benchline::emitLine(u"goods list window, %1 goods"_s.arg(grid->rowCount()), server, opening, bare);


    const int name = grid->columnOfField(u"SpName"_s);
    t.restart();
    emit grid->horizontalHeader()->sectionClicked(name);
    QApplication::processEvents();
    report("sort by name (title click)", t.elapsed(), grid->text(0, name));
    t.restart();
    emit grid->horizontalHeader()->sectionClicked(name);
    QApplication::processEvents();
    report("sort by name, descending", t.elapsed(), grid->text(0, name));

    const QString xlsx = QDir(outDir).filePath(u"bench_goods_window.xlsx"_s);
    QFile::remove(xlsx);
    t.restart();
    if (!mx::ExportGridToXls(grid, page->windowTitle().trimmed(), xlsx, &error, page.get())) {
        QTextStream(stderr) << "export failed: " << error << "\n";
        return 1;
    }
    report("export .xlsx", t.elapsed(), u"%1 KiB"_s.arg(QFileInfo(xlsx).size() / 1024));
    QFile::remove(xlsx);

    t.restart();
    page->close();
    report("close (saves the layout)", t.elapsed());

    // The goods picker of a sales bill: the tree and one listing of the goods in use.
    mx::TfrmSelectRecord picker(ctx, mx::masterdata::PickerKind::Goods);
    picker.BillType = u"SX"_s;
    int loads = 0;
    QObject::connect(picker.DBGrid, &mx::DataGrid::dataLoaded, [&loads] { ++loads; });
    t.restart();
    picker.prepare();
    QApplication::processEvents();
    report("goods picker: prepare", t.elapsed(),
           u"%1 rows, %2 grid load(s)"_s.arg(picker.DBGrid->rowCount()).arg(loads));
    return loads == 1 ? 0 : 1;
}
