#include "core/data/helpers.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"version"_s) {
        out << mx::GetFullVersion() << '\n';
        return 0;
    }
    QTextStream(stderr) << "usage: mxstock-cli version\n";
    return 2;
}
