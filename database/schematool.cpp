// Builds the databases delivered with the program from the one schema description:
//   mxschema deliver DIR   data/mxSale.MDB (template), data/MultiDB.MDB (list),
//                          data/默认账套.MDB (default account set, only when missing)
//   mxschema ddl 326|929   prints the DDL of an account set
#include "core/data/accountsetstore.h"
#include "core/data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout), err(stderr);
    if (args.size() == 2 && args[0] == u"ddl"_s) {
        const auto edition = args[1] == u"929"_s ? mx::Edition::Server : mx::Edition::Access;
        for (const QString &s : mx::schema::accountSetStatements(edition))
            out << s << u";\n"_s;
        return 0;
    }
    if (args.size() != 2 || args[0] != u"deliver"_s) {
        err << "usage: mxschema deliver DIR | mxschema ddl 326|929\n";
        return 2;
    }
    const QString dir = QDir(args[1]).absolutePath() + u'/';
    QDir().mkpath(dir);
    QString error;
    // The template and the list are rebuilt; the default account set may hold the user's
    // data, so it is only created when missing.
    const QString tmpl = dir + u"mxSale.MDB"_s;
    const QString fresh = tmpl + u".new"_s;
    QFile::remove(fresh);
    if (!mx::accountset::buildTemplateFile(fresh, &error)) {
        err << "template: " << error << '\n';
        return 1;
    }
    QFile::remove(tmpl);
    QFile::rename(fresh, tmpl);
    const QString list = dir + u"MultiDB.MDB"_s;
    if (!QFile::exists(list)
        && !mx::accountset::buildListFile(list, {mx::accountset::DefaultName},
                                          mx::accountset::DefaultAccountSetPassword, &error)) {
        err << "list: " << error << '\n';
        return 1;
    }
    const QString def = dir + mx::accountset::DefaultName + u".MDB"_s;
    if (!QFile::exists(def) && !QFile::copy(tmpl, def)) {
        err << "cannot copy the template to " << def << '\n';
        return 1;
    }
    QFile::setPermissions(def, QFile::permissions(def) | QFileDevice::WriteOwner);
    // Tell the build the outputs are current.
    for (const QString &f : {list, def}) {
        QFile file(f);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    }
    return 0;
}
