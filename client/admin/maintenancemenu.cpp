// The maintenance entries of 【系统管理】: backup and restore of the account set (the
// network edition's through pg_dump / pg_restore) and compaction of the stand-alone one.
// They are dialogs run under the menu items' own names (moduleregistry.h).
#include "client/shell/messages.h"
#include "client/shell/moduleregistry.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmprocess.h"
#include "client/shell/tfrmui.h"
#include "client/shell/workprogress.h"
#include "core/admin/maintenance.h"
#include "core/admin/serverbackup.h"
#include "core/data/dataservices.h"
#include "core/data/helpers.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace mx {

namespace {

bool isNetwork(ClientContext &ctx)
{
    return ctx.params.DBType == 929;
}

// The file dialogs of the main window: the account-set filter (the network edition's
// backups are pg_dump archives), starting in Backup/.
QString chooseFile(ClientContext &ctx, QWidget *parent, const QString &title, const QString &backupDir, bool save)
{
    const QString filter =
        isNetwork(ctx) ? u"Morvix软件网络版账套备份 (*.dump)"_s : u"Morvix软件账套文件 (*.mdb *.MDB)"_s;
    QFileDialog dlg(parent, title, backupDir, filter);
    dlg.setObjectName(save ? u"SaveDialog1"_s : u"OpenDialog1"_s);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // A backup is named for its account set and day unless the user types another name.
        dlg.selectFile(suggestedFileName({ctx.params.CurDBName}, QDate::currentDate(),
                                         isNetwork(ctx) ? u".dump"_s : u".MDB"_s));
        // An existing file is refused by the backup itself, never overwritten.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

QString backupDir(ClientContext &ctx)
{
    return ctx.params.AppPath + u"Backup"_s;
}

bool standAlone(ClientContext &ctx, QWidget *parent, const QString &networkText)
{
    if (ctx.params.DBType == 326)
        return true;
    ShowWarning(networkText, parent);
    return false;
}

void mmBackupClick(ClientContext &ctx, QWidget *parent)
{
    if (isNetwork(ctx)) {
        const QString chosen = chooseFile(ctx, parent, u"备份当前账套"_s, backupDir(ctx), true);
        if (chosen.isEmpty())
            return;
        if (ctx.db().inTransaction()) {
            ShowError(u"系统正忙。。。请稍后再试。"_s, parent);
            return;
        }
        // pg_dump runs beside the windows, which keep answering; the dump can be stopped.
        const ServerConfig server = ctx.db().serverConfig();
        const QString database = ctx.db().databaseName(), target = maintenance::serverBackupFileName(chosen);
        showOutcome(runWithProgress(parent, u"备份当前账套"_s,
                                    [&](const WorkProgress &progress) {
                                        return maintenance::backupServerAccountSet(server, database, target,
                                                                                   progress);
                                    }),
                    parent);
        return;
    }
    const QString live = ctx.tdm.accountSetFile();
    if (!QFile::exists(live)) {
        ShowError(u"源数据文件已经不存在，备份数据失败，请您与开发商联系。"_s + vendor::WebSite, parent);
        return;
    }
    const QString chosen = chooseFile(ctx, parent, u"备份当前账套"_s, backupDir(ctx), true);
    if (chosen.isEmpty())
        return;
    Outcome o;
    {
        // The strip goes when the work ends, before the box that tells the result.
        BusyStrip busy(parent);
        o = maintenance::backupAccountSet(ctx.db(), live, maintenance::backupFileName(chosen));
    }
    showOutcome(o, parent);
}

void mmRestClick(ClientContext &ctx, QWidget *parent)
{
    const QString chosen = chooseFile(ctx, parent, u"恢复当前账套文件"_s, backupDir(ctx), false);
    if (chosen.isEmpty())
        return;
    // Every page lets go of the account set before the file is replaced.
    TfrmMain *main = TfrmMain::of(parent);
    if (main) {
        main->mmCloseClick();
        for (int i = 0; i < main->mainPage()->count(); ++i)
            if (main->mainPage()->widget(i) != main->homePage())
                return; // a page declined to close (its own question was answered No)
    }
    QString safety;
    Outcome o;
    if (isNetwork(ctx)) {
        if (ctx.db().inTransaction()) {
            ShowError(u"系统正忙。。。请稍后再试。"_s, parent);
            return;
        }
        // The restore runs beside the windows with a connection of its own; the window's
        // lets go of the account set meanwhile and is opened again afterwards.
        const ServerConfig server = ctx.db().serverConfig();
        const QString database = ctx.db().databaseName(), folder = backupDir(ctx);
        const QDateTime when = QDateTime::currentDateTime();
        ctx.db().close();
        o = maintenance::reopened(ctx.db(), runWithProgress(parent, u"恢复当前账套文件"_s,
                                                            [&](const WorkProgress &progress) {
                                                                return maintenance::restoreServerAccountSet(
                                                                    server, database, chosen, folder, when, &safety,
                                                                    progress);
                                                            }));
    } else {
        BusyStrip busy(parent);
        o = maintenance::restoreAccountSet(ctx.db(), ctx.tdm.accountSetFile(), chosen, backupDir(ctx),
                                           QDateTime::currentDateTime(), &safety);
    }
    if (o && !safety.isEmpty())
        o.text += u"\n恢复前的账套已备份到："_s + QDir::toNativeSeparators(safety);
    showOutcome(o, parent);
    // The loaded parameters belong to the old file: the program ends and is started again.
    if (o && main)
        main->quitNow();
}

void mmReBuildDataClick(ClientContext &ctx, QWidget *parent)
{
    if (!standAlone(ctx, parent, u"提示：网络版请联系管理员在服务器端的账套管理程序中做账套优化。"_s))
        return;
    if (!AskYesNo(
            u"警告！在执行账套数据维护前，为了保证您的数据安全，推荐先备份一次数据后再执行此操作，点击【否】按钮执行数据备份，"_s
            u"\n点击【是】按钮放弃备份数据立即执行账套数据维护。"_s,
            parent)) {
        mmBackupClick(ctx, parent);
        return;
    }
    Outcome o;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        BusyStrip busy(parent);
        o = CompressDB(ctx.db(), ctx.params.AppPath + u"data/"_s + ctx.params.CurDBName + u".MDB"_s);
        QApplication::restoreOverrideCursor();
    }
    if (o)
        ShowInfo(u"系统维护成功，请重新启动本软件。"_s, parent);
    else if (o.text.isEmpty())
        ShowError(u"系统维护失败。"_s, parent);
    else
        ShowWarning(u"失败："_s + o.text, parent);
}

const DialogRegistrar registerBackup(u"mmBackup"_s,
                                     [](ClientContext &ctx, QWidget *parent, int) { mmBackupClick(ctx, parent); });
const DialogRegistrar registerRestore(u"mmRest"_s,
                                      [](ClientContext &ctx, QWidget *parent, int) { mmRestClick(ctx, parent); });
const DialogRegistrar registerReBuild(u"mmReBuildData"_s, [](ClientContext &ctx, QWidget *parent, int) {
    mmReBuildDataClick(ctx, parent);
});

} // namespace

} // namespace mx
