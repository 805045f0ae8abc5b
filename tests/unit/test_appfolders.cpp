// Where the program keeps its files: beside the programs in a portable folder, in the
// user's data folder when installed, seeded from the installed templates without ever
// replacing what the user already has.
#include "core/data/appfolders.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace mx::appfolders;

namespace {

// Creates missing parent folders first, so a template can sit at any depth. Returns true only when
// every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Gives an empty array both for an unreadable file and for an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below `dir` with its content and permissions, to see that nothing changed.
QMap<QString, QString> snapshot(const QString &dir)
{
    QMap<QString, QString> out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        // Each entry, folders included, maps to its permission bits and hex content, so a changed
        // mode, a changed byte or a new entry makes two snapshots differ.
        out.insert(f.filePath(),
                   QString::number(int(f.permissions())) + u':' + QString::fromLatin1(readFile(f.filePath()).toHex()));
    }
    return out;
}

// An installed tree: programs' templates, read-only as the package leaves them.
struct Installed {
    // Declared before the paths below, since their initialisers read root.path() and members
    // initialise in declaration order.
    QTemporaryDir root;
    QString program = root.path() + u"/opt/mxstock/"_s;
    QString home = root.path() + u"/home/"_s;
    // Where the user's data folder lies when only HOME decides it, as the constructor arranges.
    QString data = home + u".local/share/mxstock/"_s;

    // With marker false the tree lacks InstalledMarker, and the portable test expects locate to
    // report it as not installed.
    Installed(bool marker = true)
    {
        writeFile(program + u"data/mxSale.MDB"_s, "template");
        writeFile(program + u"data/默认账套.MDB"_s, "default set");
        writeFile(program + u"data/MultiDB.MDB"_s, "list");
        writeFile(program + u"Reports/采购进货.html"_s, "purchase");
        writeFile(program + u"Excel/商品资料模板.xls"_s, "import");
        writeFile(program + u"update.ini"_s, "[JXC]\nVER=100\n");
        writeFile(program + u"nav/index.html"_s, "home");
        writeFile(program + u"help/index.html"_s, "help");
        if (marker)
            writeFile(program + InstalledMarker, "installed");
        QDirIterator it(program, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Points HOME into the temporary tree and drops XDG_DATA_HOME, so the data folder resolves
        // to data; init and cleanup put both back.
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_DATA_HOME");
    }
    // Passes the program path with its trailing slash; the portable test calls locate itself
    // without one.
    Folders folders() const { return locate(program); }
};

} // namespace

class TestAppFolders : public QObject {
    Q_OBJECT

private slots:
    // Saves the environment that Installed and the tests change, so cleanup can restore it after
    // each test function.
    void init()
    {
        m_home = qgetenv("HOME");
        m_xdg = qgetenv("XDG_DATA_HOME");
    }
    void cleanup()
    {
        qputenv("HOME", m_home);
        // An unset variable reads as empty, so an empty saved value is restored as unset.
        if (m_xdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_xdg);
    }

    void portableFolderKeepsItsFilesBesideThePrograms()
    {
        Installed tree(false);
        // Drops the trailing slash; program is still expected with it, so locate must add it back.
        const QString withoutSlash = tree.program.chopped(1);
        const Folders f = locate(withoutSlash);
        QVERIFY(!f.installed);
        QCOMPARE(f.program, tree.program);
        // A portable folder is its own data folder.
        QCOMPARE(f.data, tree.program);
        const auto before = snapshot(tree.root.path());
        QVERIFY(seed(f));
        // seed succeeds here yet changes nothing under the root, and it creates no data folder in
        // HOME.
        QCOMPARE(snapshot(tree.root.path()), before);
        QVERIFY(!QFileInfo::exists(tree.data));
    }

    void installedTreeUsesTheUsersDataFolder_data()
    {
        QTest::addColumn<bool>("xdg");
        QTest::newRow("~/.local/share") << false;
        QTest::newRow("XDG_DATA_HOME") << true;
    }
    void installedTreeUsesTheUsersDataFolder()
    {
        QFETCH(bool, xdg);
        Installed tree;
        QString expected = tree.data;
        if (xdg) {
            // Set after the Installed constructor unset it, so only this row sees XDG_DATA_HOME,
            // and the data folder becomes mxstock beneath it.
            qputenv("XDG_DATA_HOME", QFile::encodeName(tree.root.path() + u"/xdg"_s));
            expected = tree.root.path() + u"/xdg/mxstock/"_s;
        }
        const Folders f = tree.folders();
        QVERIFY(f.installed);
        QCOMPARE(f.program, tree.program);
        QCOMPARE(f.data, expected);
    }

    void firstStartSeedsTheDataFolderAndLeavesTheTreeAlone()
    {
        Installed tree;
        // The snapshot covers the read-only templates, showing that seeding copies out of the tree
        // without touching it.
        const auto before = snapshot(tree.program);
        const mx::Outcome o = seed(tree.folders());
        QVERIFY2(o, qPrintable(o.text));
        QCOMPARE(snapshot(tree.program), before);

        // No template holds Backup or GridDB, so seed must create them empty beside the copied
        // folders.
        for (const QString &folder : {u"data"_s, u"Backup"_s, u"GridDB"_s, u"Reports"_s, u"Excel"_s})
            QVERIFY2(QFileInfo(tree.data + folder).isDir(), qPrintable(folder));
        QCOMPARE(readFile(tree.data + u"data/默认账套.MDB"_s), QByteArray("default set"));
        QCOMPARE(readFile(tree.data + u"data/mxSale.MDB"_s), QByteArray("template"));
        QCOMPARE(readFile(tree.data + u"data/MultiDB.MDB"_s), QByteArray("list"));
        QCOMPARE(readFile(tree.data + u"Reports/采购进货.html"_s), QByteArray("purchase"));
        QCOMPARE(readFile(tree.data + u"Excel/商品资料模板.xls"_s), QByteArray("import"));
        QCOMPARE(readFile(tree.data + u"update.ini"_s), QByteArray("[JXC]\nVER=100\n"));
        // what the program only reads stays with the programs
        QVERIFY(!QFileInfo::exists(tree.data + u"nav"_s));
        QVERIFY(!QFileInfo::exists(tree.data + u"help"_s));
        QVERIFY(!QFileInfo::exists(tree.data + InstalledMarker));
        // the copies are the user's to change, though the installed files are read-only
        QVERIFY(QFileInfo(tree.data + u"data/默认账套.MDB"_s).permissions() & QFileDevice::WriteOwner);
        QVERIFY(QFileInfo(tree.data + u"Reports/采购进货.html"_s).permissions() & QFileDevice::WriteOwner);
        // A finished seed leaves no data.seeding staging folder behind.
        QVERIFY(!QFileInfo::exists(tree.data + u"data.seeding"_s));
    }

    void laterStartsNeverReplaceTheUsersFiles()
    {
        Installed tree;
        // The first seed brings everything; the steps that follow stand for the user's changes
        // between starts.
        QVERIFY(seed(tree.folders()));
        QVERIFY(writeFile(tree.data + u"Reports/采购进货.html"_s, "designed by the user"));
        QVERIFY(writeFile(tree.data + u"data/默认账套.MDB"_s, "the user's bills"));
        QVERIFY(QFile::remove(tree.data + u"data/MultiDB.MDB"_s));
        QVERIFY(QFile::remove(tree.data + u"Excel/商品资料模板.xls"_s));
        // a newer package brings a new template
        QVERIFY(writeFile(tree.program + u"Reports/调拨单.html"_s, "transfer"));

        const mx::Outcome o = seed(tree.folders());
        QVERIFY2(o, qPrintable(o.text));
        QCOMPARE(readFile(tree.data + u"Reports/采购进货.html"_s), QByteArray("designed by the user"));
        QCOMPARE(readFile(tree.data + u"data/默认账套.MDB"_s), QByteArray("the user's bills"));
        // databases come only with the first start: a removed account set stays removed
        QVERIFY(!QFileInfo::exists(tree.data + u"data/MultiDB.MDB"_s));
        // Unlike the databases, a removed template comes back, and a template new to the package
        // is copied as well.
        QCOMPARE(readFile(tree.data + u"Excel/商品资料模板.xls"_s), QByteArray("import"));
        QCOMPARE(readFile(tree.data + u"Reports/调拨单.html"_s), QByteArray("transfer"));
    }

    void anInterruptedFirstStartIsRepeated()
    {
        Installed tree;
        // a start that died while copying the databases
        QVERIFY(writeFile(tree.data + u"data.seeding/默认账套.MDB"_s, "def"));
        // A leftover data.seeding folder with a partial copy and no data folder means the first
        // start never finished. seed repeats it: the partial file gives way to the full template,
        // and the staging folder goes.
        const mx::Outcome o = seed(tree.folders());
        QVERIFY2(o, qPrintable(o.text));
        QCOMPARE(readFile(tree.data + u"data/默认账套.MDB"_s), QByteArray("default set"));
        QCOMPARE(readFile(tree.data + u"data/MultiDB.MDB"_s), QByteArray("list"));
        QVERIFY(!QFileInfo::exists(tree.data + u"data.seeding"_s));
    }

    void aDataFolderThatCannotBeMadeIsAnError()
    {
        Installed tree;
        // the data folder's parent is a file: nothing can be created there, not even by root
        QVERIFY(writeFile(tree.root.path() + u"/blocked"_s, "a file"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(tree.root.path() + u"/blocked"_s));
        const Folders f = tree.folders();
        const mx::Outcome o = seed(f);
        // seed reports the failure as an Error outcome whose text names the data folder it could
        // not make.
        QVERIFY(!o);
        QCOMPARE(o.kind, mx::MessageKind::Error);
        QVERIFY2(o.text.contains(f.data), qPrintable(o.text));
    }

private:
    // Environment values saved by init and restored by cleanup.
    QByteArray m_home, m_xdg;
};

QTEST_GUILESS_MAIN(TestAppFolders)
#include "test_appfolders.moc"
