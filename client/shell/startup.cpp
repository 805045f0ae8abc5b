/*
 * Runs the client from process setup to the end of the event loop. It applies the look, prepares
 * the folders, reads the start switches, may let the operator pick an account set, creates the
 * data module, shows the login and then the maximised main window. A failure shows an error and
 * returns 1, and a declined dialog returns 0.
 */
#include "client/shell/startup.h"

#include "client/base/actionicons.h"
#include "client/shell/context.h"
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/tfrmlogin.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmprocess.h"
#include "client/shell/tfrmselectdb.h"
#include "core/data/accountsetstore.h"
#include "core/data/appfolders.h"
#include "core/data/settings.h"
#include "core/data/processsetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

// Qt 6.4's Chinese catalogue lacks the file type names its file dialogs show ("Folder").
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Reports itself as non-empty because it holds texts even though no catalogue file is loaded.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        static const struct {
            const char *context, *source;
            const char16_t *text;
        } texts[] = {{"QAbstractFileIconProvider", "Folder", u"文件夹"},
                     {"QAbstractFileIconProvider", "File Folder", u"文件夹"},
                     {"QAbstractFileIconProvider", "Drive", u"驱动器"},
                     {"QAbstractFileIconProvider", "File", u"文件"},
                     {"QAbstractFileIconProvider", "%1 File", u"%1 文件"},
                     {"QAbstractFileIconProvider", "Shortcut", u"快捷方式"},
                     {"QAbstractFileIconProvider", "Alias", u"快捷方式"}};
        // A null context or source has no match and yields the empty string, which tells Qt to try
        // the next translator.
        if (!context || !source)
            return {};
        for (const auto &t : texts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf16(t.text);
        return {};
    }
};

// The server connection dialog, offered when the network edition cannot connect.
void offerServerSettings(ClientContext &ctx)
{
    // Runs only when a dialog is registered under that name; otherwise nothing is offered.
    if (const DialogRunner *r = findDialog(u"TfrmNetConfig"_s))
        (*r)(ctx, nullptr, 0);
}

} // namespace

void applyLook(QApplication &app)
{
    QApplication::setApplicationName(u"Morvix仓库管理软件"_s);
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QApplication::setWindowIcon(programIcon());
    QFont font(u"Noto Sans CJK SC"_s, 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    auto *qt = new QTranslator(&app);
    if (qt->load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
    // Asked first: the few texts of Qt's file dialogs that its own catalogue lacks.
    QApplication::installTranslator(new MissingQtTexts(&app));
}

int runClient(int argc, char **argv)
{
    QElapsedTimer started;
    started.start();
    setUpProcess();
    QApplication app(argc, argv);
    applyLook(app);

    appfolders::Folders folders;
    // prepare fills in the folder paths; a failure stops the start before any settings are read.
    if (const Outcome o = appfolders::prepare(&folders); !o) {
        ShowError(o.text);
        return 1;
    }
    SysParams params;
    params.AppPath = folders.data;
    params.ProgramPath = folders.program;
    // MultiDB and DBType come from the start switches in the data folder and steer the branches
    // below.
    const sysset::StartSwitches sw = sysset::readStartSwitches(params.AppPath);
    params.MultiDB = sw.MultiDB;
    params.DBType = sw.DBType;

    Tdm tdm(params);
    // Tdm's read-only question is answered by a yes/no box whose text is built from the reason Tdm
    // passes.
    tdm.setReadOnlyQuestion([](const QString &why) { return AskYesNo(readOnlyQuestionText(why)); });
    ClientContext ctx{tdm, params};

    if (params.MultiDB == 929) {
        TfrmSelectDB dlg(ctx);
        // When the selection dialog failed to open, the start ends with 1, offering the server
        // settings first if DBType is 929.
        if (dlg.openFailed()) {
            if (params.DBType == 929)
                offerServerSettings(ctx);
            return 1;
        }
        dlg.exec();
        if (!dlg.CanLogin())
            return 0;
    } else {
        params.CurDBName = accountset::DefaultName;
    }

    bool serverFailed = false;
    Outcome created;
    // Both branches create the data module the same way; with DBType 929 a BusyStrip exists for
    // the duration of the call.
    if (params.DBType == 929) {
        BusyStrip busy;
        created = tdm.DataModuleCreate(&serverFailed);
    } else {
        created = tdm.DataModuleCreate(&serverFailed);
    }
    if (!created) {
        ShowError(created.text);
        // The server settings are offered only when the creation reports that the server itself
        // failed.
        if (serverFailed)
            offerServerSettings(ctx);
        return 1;
    }

    {
        TfrmLogin login(ctx);
        // MX_STARTUP_PROBE set: once the login window is up, print the time since the start
        // and leave (bench_startup times the whole start from outside).
        QTimer probe;
        if (qEnvironmentVariableIsSet("MX_STARTUP_PROBE")) {
            // The timer has interval 0 and is not single-shot, so this check runs on every idle
            // pass until the dialog is visible inside its own exec loop.
            QObject::connect(&probe, &QTimer::timeout, &login, [&] {
                // Only from the dialog's own loop: filling its lists already runs events.
                if (!login.isVisible() || QThread::currentThread()->loopLevel() < 1)
                    return;
                probe.stop();
                // Elapsed nanoseconds divided by 1e6 give milliseconds; for example 1234567890 ns
                // prints 1234.6.
                std::printf("MXSTARTUP\t%.1f\n", double(started.nsecsElapsed()) / 1e6);
                std::fflush(stdout);
                login.reject();
            });
            probe.start(0);
        }
        login.exec();
        if (!login.CanLogin()) {
            tdm.db().close();
            return 0;
        }
    }

    int rc = 0;
    {
        TfrmMain main(ctx);
        // TfrmUI is opened as the first page before the window is shown.
        main.ShowMPIForm(u"TfrmUI"_s);
        // Without a window manager (a bare X server) maximising is only a request.
        if (const QScreen *screen = main.screen())
            main.setGeometry(screen->availableGeometry());
        main.showMaximized();
        // The main window's scope ends before the database is closed, so its pages are gone first.
        rc = QApplication::exec();
    }
    tdm.db().close();
    return rc;
}

} // namespace mx
