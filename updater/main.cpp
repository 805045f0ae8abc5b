// The updater: brings the application folder up to date from the update server.
//   Update [PRODUCT]                   the window
//   Update [PRODUCT] --batch [--check] [--restart]
//                                      no window: prints progress and the outcome,
//                                      exits 0 on success (also "already the
//                                      latest"), 1 otherwise; starts the client
//                                      after an update only with --restart
#include "core/data/appfolders.h"
#include "updater/core/updatesession.h"
#include "updater/gui/tform1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

int runBatch(const mx::appfolders::Folders &folders, const QString &product, bool checkOnly, bool restart)
{
    using namespace mx::update;
    QTextStream out(stdout);
    UpdateSession s(folders.data, product);
    s.setProgramPath(folders.program);
    QObject::connect(&s, &UpdateSession::statusChanged, [&out](const QString &t) { out << t << Qt::endl; });
    QObject::connect(&s, &UpdateSession::rowChanged, [&](int row) {
        const FileRow &r = s.rows().at(row);
        out << r.state << '\t' << r.name << Qt::endl;
    });
    auto finish = [&out](const Verdict &v) {
        if (!v.outcome.text.isEmpty())
            out << v.caption << u"："_s << v.outcome.text << Qt::endl;
        return v.outcome ? 0 : 1;
    };
    Verdict v = s.check();
    if (!v.outcome || v.outcome.kind != mx::MessageKind::None)
        return finish(v);
    out << s.FLocalVerNo() << u" -> "_s << s.FNetVerNo() << Qt::endl;
    for (const FileRow &r : s.rows())
        out << r.state << '\t' << r.name << Qt::endl;
    if (checkOnly)
        return 0;
    v = s.update();
    const int rc = finish(v);
    // A script runs the batch: the client starts only when asked for, and never holds the
    // script's output.
    if (rc == 0 && restart && !UpdateSession::startClient(s.programPath())) {
        out << u"无法启动主程序。"_s << Qt::endl;
        return 1;
    }
    return rc;
}

} // namespace

int main(int argc, char *argv[])
{
    bool batch = false, checkOnly = false, restart = false;
    QString product;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--batch"_s)
            batch = true;
        else if (a == u"--check"_s)
            checkOnly = true;
        else if (a == u"--restart"_s)
            restart = true;
        else if (product.isEmpty())
            product = a;
    }
    if (batch) {
        QCoreApplication app(argc, argv);
        mx::appfolders::Folders folders;
        if (const mx::Outcome o = mx::appfolders::prepare(&folders); !o) {
            QTextStream(stderr) << o.text << Qt::endl;
            return 1;
        }
        return runBatch(folders, product, checkOnly, restart);
    }
    QApplication app(argc, argv);
    QApplication::setStyle(u"Fusion"_s);
    QFont font(u"Noto Sans CJK SC"_s);
    QApplication::setFont(font);
    mx::appfolders::Folders folders;
    if (const mx::Outcome o = mx::appfolders::prepare(&folders); !o) {
        QMessageBox::critical(nullptr, u"错误提示"_s, o.text);
        return 1;
    }
    mx::update::UpdateSession session(folders.data, product);
    session.setProgramPath(folders.program);
    mx::update::TForm1 w(&session);
    w.show();
    return app.exec();
}
