// The user manual's pictures: opens an account set of an application folder as the client
// does, logs in as admin and grabs the login, the main window and every module's window to
// PNG, offscreen. Modal dialogs are grabbed from inside their own event loop and closed.
// Usage: mxscreenshots --app-dir DIR --out DIR [--account-set NAME] [--width N]
#include "client/bills/refillcombobox.h"
#include "client/bills/tfrmbasebillinput.h"
#include "client/bills/tfrmbilllist.h"
#include "client/bills/tfrmselectbill.h"
#include "client/reports/tfrmbasequerymanager.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/startup.h"
#include "client/shell/tfrmlogin.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmselectdb.h"
#include "core/data/helpers.h"
#include "core/data/settings.h"
#include "core/data/processsetup.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using namespace mx;

namespace {

struct Shots {
    QString out;
    int maxWidth = 1024;
    QStringList written;
    QStringList failures;

    void fail(const QString &what)
    {
        failures << what;
        std::fprintf(stderr, "mxscreenshots: %s\n", qPrintable(what));
    }
};

Shots shots;

// Lets loads, layouts and charts finish painting.
void settle(int ms = 500)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

void save(QWidget *w, const QString &name)
{
    settle();
    QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB888);
    if (img.width() > shots.maxWidth)
        img = img.scaledToWidth(shots.maxWidth, Qt::SmoothTransformation);
    const QString path = shots.out + name + u".png"_s;
    if (!img.save(path, "PNG"))
        shots.fail(u"cannot write "_s + path);
    else
        shots.written << name;
}

void closeWidget(QWidget *w)
{
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else
        w->close();
}

// Runs `open`, which shows a modal dialog and returns when it closes; `inside` gets the
// dialog once it shows, then the dialog is closed. False when no dialog appeared.
bool withModal(const std::function<void()> &open, const std::function<void(QWidget *)> &inside)
{
    QWidget *before = QApplication::activeModalWidget();
    bool seen = false;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (seen || !m || m == before)
            return;
        seen = true;
        poll.stop();
        settle();
        inside(m);
        closeWidget(m);
    });
    poll.start();
    open();
    poll.stop();
    return seen;
}

// A message box or dialog nobody asked for would wait forever: it is grabbed, named on
// standard error and closed.
void watchStrayDialogs()
{
    static QPointer<QWidget> last;
    static QElapsedTimer since;
    static int strays = 0;
    auto *t = new QTimer(qApp);
    t->setInterval(500);
    QObject::connect(t, &QTimer::timeout, [] {
        QWidget *m = QApplication::activeModalWidget();
        if (m != last) {
            last = m;
            since.start();
            return;
        }
        if (m && since.elapsed() > 15000) {
            const QString name = u"stray-"_s + QString::number(++strays);
            shots.fail(u"unexpected window \""_s + m->windowTitle() + u"\" ("_s + m->objectName() + u"), saved as "_s
                       + name);
            save(m, name);
            closeWidget(m);
            since.start();
        }
    });
    t->start();
}

// Opens a module page, lets `prepare` fill it, grabs the main window (unless `name` is
// empty: only the page's entry windows are wanted), runs `then` and closes the page again.
void page(TfrmMain &main, const QString &windowClass, const QString &name,
          const std::function<void(QWidget *)> &then = {}, const std::function<void(QWidget *)> &prepare = {})
{
    QWidget *p = main.ShowMPIForm(windowClass);
    if (!p) {
        shots.fail(windowClass + u" is not registered"_s);
        return;
    }
    settle();
    if (prepare)
        prepare(p);
    if (!name.isEmpty())
        save(&main, name);
    if (then)
        then(p);
    main.mmCloseClick();
    settle(100);
}

void dialog(TfrmMain &main, const QString &windowClass, int arg, const QString &name)
{
    const DialogRunner *run = findDialog(windowClass);
    if (!run) {
        shots.fail(windowClass + u" is not registered"_s);
        return;
    }
    if (!withModal([&] { (*run)(main.context(), &main, arg); }, [&](QWidget *d) { save(d, name); }))
        shots.fail(windowClass + u" showed no dialog"_s);
}

// The entry window of the list's current bill, in view mode; `more` runs inside it.
void entryOf(QWidget *listPage, const QString &name, const std::function<void(TfrmBaseBillInput *)> &more = {})
{
    auto *list = qobject_cast<TfrmBillList *>(listPage);
    if (!list || list->currentCode().isEmpty()) {
        shots.fail(name + u": the list holds no bill"_s);
        return;
    }
    const bool shown = withModal([&] { list->ViewRecord(); },
                                 [&](QWidget *w) {
                                     save(w, name);
                                     if (auto *entry = qobject_cast<TfrmBaseBillInput *>(w); entry && more)
                                         more(entry);
                                 });
    if (!shown)
        shots.fail(name + u": no entry window"_s);
}

// The print dialog of a bill and, from it, the preview of its template.
void printOf(TfrmBaseBillInput *entry, const QString &name, const QString &previewName)
{
    const bool shown =
        withModal([&] { entry->btnPrintClick(); },
                  [&](QWidget *dlg) {
                      save(dlg, name);
                      auto *preview = dlg->findChild<QPushButton *>(u"btnYes"_s);
                      if (!preview || !withModal([&] { preview->click(); }, [&](QWidget *p) { save(p, previewName); }))
                          shots.fail(previewName + u": no preview"_s);
                  });
    if (!shown)
        shots.fail(name + u": no print dialog"_s);
}

// The open-bill chooser of a receipt, for the receipt's customer.
void chooserOf(TfrmBaseBillInput *entry, const QString &name)
{
    TfrmSelectBill chooser(entry->context(), entry);
    chooser.FType = entry->billType().chooserKind;
    chooser.FCode = TextBefore(entry->edtCustomName->text().trimmed(), u")"_s).trimmed();
    chooser.ShowBillInfo();
    chooser.show();
    save(&chooser, name);
    chooser.close();
}

// The receivables statement of the busiest customer over the half year, as if picked and
// asked for by hand.
void statementOf(QWidget *page, ClientContext &ctx)
{
    const QString customer =
        ctx.db()
            .scalar(
                u"SELECT UnitCode FROM SXCH WHERE IsSH = TRUE GROUP BY UnitCode ORDER BY COUNT(*) DESC, UnitCode LIMIT 1"_s)
            .toString()
            .trimmed();
    auto *combo = page->findChild<QComboBox *>(u"cbbUnit"_s);
    auto *from = page->findChild<QDateEdit *>(u"dDate1"_s);
    auto *run = page->findChild<QPushButton *>(u"btnCount"_s);
    if (customer.isEmpty() || !combo || !from || !run) {
        shots.fail(u"statement: no customer or no filter"_s);
        return;
    }
    const QString name = ctx.db()
                             .scalar(u"SELECT CusName FROM ZlCustom WHERE CusCode = :c"_s, {{u":c"_s, customer}})
                             .toString()
                             .trimmed();
    setComboText(combo, customer + u")"_s + name);
    from->setDate(from->date().addMonths(-5));
    run->click();
}

// The movements of the first bank account over the month, as if picked by hand.
void bankOf(QWidget *page)
{
    auto *bank = page->findChild<RefillComboBox *>(u"cbbBank"_s);
    auto *run = page->findChild<QPushButton *>(u"btnSearch"_s);
    if (!bank || !run) {
        shots.fail(u"bank-detail: no bank list"_s);
        return;
    }
    bank->refill();
    if (bank->count() == 0) {
        shots.fail(u"bank-detail: no bank account"_s);
        return;
    }
    bank->setCurrentIndex(0);
    run->click();
}

bool login(ClientContext &ctx)
{
    TfrmLogin dlg(ctx);
    dlg.show();
    settle();
    if (auto *code = dlg.findChild<QLineEdit *>(u"edtCode"_s)) {
        code->setText(u"admin"_s);
        dlg.edtCodeExit();
    }
    save(&dlg, u"login"_s);
    dlg.btnLoginClick();
    return dlg.CanLogin();
}

void takeAll(ClientContext &ctx)
{
    {
        TfrmSelectDB sets(ctx);
        sets.show();
        save(&sets, u"accountsets"_s);
        sets.close();
    }
    if (!login(ctx)) {
        shots.fail(u"admin could not log in"_s);
        return;
    }
    TfrmMain main(ctx);
    main.ShowMPIForm(u"TfrmUI"_s);
    main.resize(1024, 720);
    main.show();
    save(&main, u"main"_s);

    // Master data.
    page(main, u"TfrmZlEmployeeClass"_s, u"departments"_s);
    page(main, u"TfrmZlEmployee"_s, u"employees"_s);
    page(main, u"TfrmZlCustomClass"_s, u"partner-classes"_s);
    page(main, u"TfrmZlCustom"_s, u"partners"_s);
    page(main, u"TfrmZlSpInfoClass"_s, u"goods-classes"_s);
    dialog(main, u"TfrmGroup"_s, 2, u"brands"_s);
    page(main, u"TfrmZlSp"_s, u"goods"_s);
    page(main, u"TfrmZlCKInfo"_s, u"warehouses"_s);
    dialog(main, u"TfrmExcelToSp"_s, 0, u"goods-import"_s);

    // Stock bills, finance bills.
    page(main, u"TfrmCKJH"_s, u"bill-list"_s, [](QWidget *p) {
        entryOf(p, u"bill-entry"_s, [](TfrmBaseBillInput *e) { printOf(e, u"print"_s, u"print-preview"_s); });
    });
    page(main, u"TfrmSXSK"_s, u"receipt-list"_s, [](QWidget *p) {
        entryOf(p, u"receipt"_s, [](TfrmBaseBillInput *e) { chooserOf(e, u"receipt-chooser"_s); });
    });
    page(main, u"TfrmJHFK"_s, {}, [](QWidget *p) { entryOf(p, u"payment"_s); });
    page(main, u"TfrmSRDJ"_s, u"income-list"_s, [](QWidget *p) { entryOf(p, u"income"_s); });
    page(main, u"TfrmZCDJ"_s, {}, [](QWidget *p) { entryOf(p, u"expense"_s); });
    page(main, u"TfrmYSCount"_s, u"statement"_s, {}, [&ctx](QWidget *p) { statementOf(p, ctx); });
    page(main, u"TfrmBankDetail"_s, u"bank-detail"_s, {}, bankOf);
    page(main, u"TfrmViewBankMoney"_s, u"bank-balances"_s);

    // Stock, reports, overview.
    page(main, u"TfrmViewStock"_s, u"stock-view"_s);
    dialog(main, u"TfrmShowStockWarning"_s, 0, u"stock-warning"_s);
    page(main, u"TfrmInOutDetail"_s, u"ledger"_s);
    page(main, u"TfrmSPSXSum"_s, u"report-summary"_s);
    page(main, u"TfrmKHSXDetail"_s, u"report-detail"_s);
    page(main, u"TfrmOverview"_s, u"overview"_s);

    // Administration.
    page(main, u"TfrmUserManager"_s, u"operators"_s);
    dialog(main, u"TfrmSysSet"_s, 0, u"settings"_s);
    dialog(main, u"mmBackup"_s, 0, u"backup"_s);
    dialog(main, u"TfrmNetConfig"_s, 0, u"network"_s);
    dialog(main, u"TfrmSQL"_s, 0, u"sql"_s);
    dialog(main, u"TfrmModWenTi"_s, 0, u"password-hint"_s);
    dialog(main, u"TfrmModPWD"_s, 0, u"password"_s);
    dialog(main, u"TfrmInitSys"_s, 0, u"init"_s);

    // Help menu.
    dialog(main, u"TfrmSendMail"_s, 0, u"mail"_s);
    dialog(main, u"TfrmAbout"_s, 0, u"about"_s);
    main.quitNow();
}

} // namespace

int main(int argc, char **argv)
{
    setUpProcess();
    QApplication app(argc, argv);
    applyLook(app);
    // A blinking text cursor would make two runs' pictures differ.
    QApplication::setCursorFlashTime(0);
    QCommandLineParser cl;
    cl.addOptions({{u"app-dir"_s, u"application folder"_s, u"DIR"_s},
                   {u"out"_s, u"folder of the pictures"_s, u"DIR"_s},
                   {u"account-set"_s, u"account set to open"_s, u"NAME"_s, u"演示账套"_s},
                   {u"width"_s, u"widest picture"_s, u"N"_s, u"1024"_s}});
    cl.process(app);
    if (!cl.isSet(u"app-dir"_s) || !cl.isSet(u"out"_s)) {
        std::fprintf(stderr, "usage: mxscreenshots --app-dir DIR --out DIR [--account-set NAME] [--width N]\n");
        return 2;
    }
    shots.out = QDir(cl.value(u"out"_s)).absolutePath() + u"/"_s;
    shots.maxWidth = cl.value(u"width"_s).toInt();
    QDir().mkpath(shots.out);

    SysParams params;
    params.AppPath = QDir(cl.value(u"app-dir"_s)).absolutePath() + u"/"_s;
    params.ProgramPath = params.AppPath;
    const sysset::StartSwitches sw = sysset::readStartSwitches(params.AppPath);
    params.MultiDB = sw.MultiDB;
    params.DBType = sw.DBType;
    params.CurDBName = cl.value(u"account-set"_s);
    Tdm tdm(params);
    ClientContext ctx{tdm, params};
    if (const Outcome o = tdm.DataModuleCreate(nullptr); !o) {
        std::fprintf(stderr, "mxscreenshots: %s\n", qPrintable(o.text));
        return 1;
    }
    watchStrayDialogs();
    takeAll(ctx);
    tdm.db().close();
    std::printf("%lld pictures in %s\n", static_cast<long long>(shots.written.size()), qPrintable(shots.out));
    return shots.failures.isEmpty() ? 0 : 1;
}
