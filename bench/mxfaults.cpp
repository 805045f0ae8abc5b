// mxfaults: the account sets and checks of the crash trials (tools/faults.sh).
//   mxfaults prepare DIR OP [--server DBNAME]   a master for OP: folder, account set, fixture.txt
//   mxfaults check DIR OP [--server DBNAME]     after a kill: prints "state<TAB>old|done|mixed" and one
//                                              "violation<TAB>..." line per broken invariant; exit 1 on any
// OP is one of audit, unaudit, receipt, rebuild, import, backup, restore. With --server the
// account set is the database DBNAME on the server of PGHOST/PGPORT/PGUSER.
#include "faultfixture.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString server;
    if (const qsizetype i = args.indexOf(u"--server"_s); i >= 0 && i + 1 < args.size()) {
        server = args.at(i + 1);
        args.remove(i, 2);
    }
    QTextStream out(stdout), err(stderr);
    if (args.size() != 3 || !faults::operations().contains(args[2])
        || (args[0] != u"prepare"_s && args[0] != u"check"_s)) {
        err << "usage: mxfaults prepare|check DIR " << faults::operations().join(u'|') << " [--server DBNAME]\n";
        return 2;
    }
    try {
        if (args[0] == u"prepare"_s) {
            QString e;
            if (!faults::prepare(args[1], args[2], server, &e)) {
                err << e << '\n';
                return 2;
            }
            return 0;
        }
        const faults::Verdict v = faults::check(args[1], args[2], server);
        out << "state\t" << v.state << '\n';
        for (const QString &x : v.violations)
            out << "violation\t" << x << '\n';
        return v.violations.isEmpty() ? 0 : 1;
    } catch (const mx::DbError &e) {
        err << e.message() << '\n';
        return 2;
    }
}
