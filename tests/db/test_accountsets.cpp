// Creating stand-alone account sets: the copy of the template, the list row with its
// hashed password, and the refusals of the account-set dialog.
#include "core/data/accountsets.h"
#include "core/data/accountsetstore.h"
#include "core/data/database.h"
#include "core/data/inifile.h"
#include "core/data/passwordhash.h"
#include "core/data/settings.h"

#include <QtTest>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A throwaway application folder holding the delivered template and list.
struct AppDir {
    // The folder and everything in it are removed when AppDir goes out of scope.
    QTemporaryDir dir;
    // Ends with a slash so file names can be appended directly.
    QString path;
    AppDir()
    {
        path = dir.path() + u'/';
        QDir().mkpath(path + u"data"_s);
        const QString delivered = qEnvironmentVariable("MX_APP_DIR") + u"/data/"_s;
        for (const QString &f : {u"mxSale.MDB"_s, u"MultiDB.MDB"_s}) {
            QFile::copy(delivered + f, path + u"data/"_s + f);
            // Makes each copy writable for the owner, because QFile::copy keeps the source's
            // permissions.
            QFile::setPermissions(path + u"data/"_s + f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    QString data(const QString &f) const { return path + u"data/"_s + f; }
};

// found and count are kept apart: count shows whether a name is listed twice, and found and the
// other fields come from the first such row.
struct ListRow {
    bool found = false;
    QString pwd, note;
    QDateTime when;
    int count = 0;
};

// Opens the list under its own connection name. If the list can't be opened, the row comes back
// with found false and count 0.
ListRow listRow(const AppDir &app, const QString &name)
{
    ListRow r;
    mx::Database db(u"check-list"_s);
    QString err;
    if (!db.openFile(app.data(u"MultiDB.MDB"_s), &err))
        return r;
    r.count = db.scalar(u"SELECT COUNT(*) FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, name}}).toInt();
    QSqlQuery q = db.exec(u"SELECT DBPwd, DBNote, DBData FROM MultiDBTable WHERE DBName = :n"_s, {{u":n"_s, name}});
    if (q.next()) {
        r.found = true;
        r.pwd = q.value(0).toString();
        r.note = q.value(1).toString();
        // DBData holds the time the set was created.
        r.when = mx::dateTimeFromSql(q.value(2));
    }
    return r;
}

} // namespace

class TestAccountSets : public QObject {
    Q_OBJECT
private slots:
    void deliveredFilesPresent()
    {
        QVERIFY2(QFile::exists(qEnvironmentVariable("MX_APP_DIR") + u"/data/mxSale.MDB"_s),
                 "build the project first (data/mxSale.MDB)");
    }

    void createsCopyAndListRow()
    {
        AppDir app;
        // One second of slack on each side of the stored time.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // The name and the note are passed padded with spaces, and the password is blank, so the
        // default password is expected.
        const mx::Outcome o = mx::accountsets::createAccountSet(app.path, u" 财务2024 "_s, u""_s, u" 总公司 "_s);
        QVERIFY2(o.ok, qPrintable(o.text));
        QCOMPARE(o.kind, mx::MessageKind::Info);
        QCOMPARE(o.text, u"建立账套成功。"_s);
        // The file is named after the trimmed name.
        QVERIFY(QFile::exists(app.data(u"财务2024.MDB"_s)));
        const ListRow r = listRow(app, u"财务2024"_s);
        QVERIFY(r.found);
        QCOMPARE(r.note, u"总公司"_s);
        QVERIFY(mx::password::isHash(r.pwd));
        QVERIFY(mx::password::verify(mx::accountset::DefaultAccountSetPassword, r.pwd));
        QVERIFY(r.when >= before && r.when <= QDateTime::currentDateTime().addSecs(1));
        // The copy is a working account set with the built-in administrator.
        mx::Database db(u"check-new"_s);
        QString err;
        QVERIFY2(db.openFile(app.data(u"财务2024.MDB"_s), &err), qPrintable(err));
        QCOMPARE(db.scalar(u"SELECT UseState FROM ZlUserInfo WHERE UserCode = 'admin'"_s).toInt(), 1);
        // Marks the new file, so an overwrite by the second call would show up in the count below.
        db.exec(u"INSERT INTO ZlCKInfo (CKName) VALUES ('一号仓')"_s);

        // A second time the name is taken.
        const mx::Outcome again = mx::accountsets::createAccountSet(app.path, u"财务2024"_s, u"x"_s, u""_s);
        QVERIFY(!again.ok);
        QCOMPARE(again.kind, mx::MessageKind::Warning);
        QCOMPARE(again.text, u"该账套文件已存在，请重新输入。"_s);
        QCOMPARE(again.field, u"edtName"_s);
        QCOMPARE(listRow(app, u"财务2024"_s).count, 1);
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM ZlCKInfo"_s).toInt(), 1); // the file was left alone
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString unsafe = mx::accountsets::unsafeNameText();
        QTest::newRow("empty") << u""_s << u"请输入账套名称！"_s;
        QTest::newRow("blank") << u"   "_s << u"请输入账套名称！"_s;
        // The template's file name is refused in any case, with or without its extension. With the
        // extension the reason is that it is the demo set; without it, that the file exists.
        QTest::newRow("template") << u"mxSale.MDB"_s << u"系统演示账套，不能建立，请重新输入。"_s;
        QTest::newRow("template any case") << u" MXSALE.mdb "_s << u"系统演示账套，不能建立，请重新输入。"_s;
        QTest::newRow("template file") << u"mxSale"_s << u"该账套文件已存在，请重新输入。"_s;
        QTest::newRow("list file") << u"MultiDB"_s << u"该账套文件已存在，请重新输入。"_s;
        // Taken whatever the case, as on the file system the names come from.
        QTest::newRow("template file, other case") << u"MXSALE"_s << u"该账套文件已存在，请重新输入。"_s;
        QTest::newRow("list file, other case") << u"multidb"_s << u"该账套文件已存在，请重新输入。"_s;
        // Names that would leave the data folder or contain a path separator all get the same
        // text, unsafeNameText.
        QTest::newRow("parent") << u"../x"_s << unsafe;
        QTest::newRow("dots") << u".."_s << unsafe;
        QTest::newRow("separator") << u"a/b"_s << unsafe;
        QTest::newRow("backslash") << u"a\\b"_s << unsafe;
        QTest::newRow("absolute") << u"/tmp/x"_s << unsafe;
    }

    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        AppDir app;
        // The data folder is listed before and compared after, so a refusal must leave it exactly
        // as it was.
        const QStringList before = QDir(app.path + u"data"_s).entryList(QDir::Files);
        const mx::Outcome o = mx::accountsets::createAccountSet(app.path, name, u""_s, u""_s);
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Warning);
        QCOMPARE(o.text, text);
        QCOMPARE(o.field, u"edtName"_s);
        QCOMPARE(QDir(app.path + u"data"_s).entryList(QDir::Files), before);
        // From inside data, ../x would land next to the data folder, in the application folder
        // itself.
        QVERIFY(!QFile::exists(app.dir.path() + u"/x.MDB"_s));
    }

    void passwordTypedOrFromSettings()
    {
        AppDir app;
        // The typed password is trimmed before hashing, and the list stores only its hash.
        QVERIFY(mx::accountsets::createAccountSet(app.path, u"A"_s, u" s3cret "_s, u""_s).ok);
        const ListRow a = listRow(app, u"A"_s);
        QVERIFY(mx::password::verify(u"s3cret"_s, a.pwd));
        QVERIFY(!a.pwd.contains(u"s3cret"_s));

        // Sets DefaultDBPwd under SysSet in the settings file of this application folder.
        mx::IniFile::writeValue(mx::sysset::path(app.path), u"SysSet"_s, u"DefaultDBPwd"_s, u"12345678"_s);
        QCOMPARE(mx::sysset::readDefaultDBPwd(app.path), u"12345678"_s);
        // A blank password now takes the settings value instead of the built-in default.
        QVERIFY(mx::accountsets::createAccountSet(app.path, u"B"_s, u""_s, u""_s).ok);
        QVERIFY(mx::password::verify(u"12345678"_s, listRow(app, u"B"_s).pwd));
        QVERIFY(!mx::password::verify(mx::accountset::DefaultAccountSetPassword, listRow(app, u"B"_s).pwd));
    }

    void staleListRowIsReplaced()
    {
        AppDir app;
        QVERIFY(mx::accountsets::createAccountSet(app.path, u"旧账"_s, u"old"_s, u""_s).ok);
        // Leaves a list row whose file is gone.
        QVERIFY(QFile::remove(app.data(u"旧账.MDB"_s))); // removed by hand, the row stays
        // With the file gone the name can be used again, and the old row is replaced rather than
        // joined by a second one.
        const mx::Outcome o = mx::accountsets::createAccountSet(app.path, u"旧账"_s, u"new"_s, u""_s);
        QVERIFY2(o.ok, qPrintable(o.text));
        const ListRow r = listRow(app, u"旧账"_s);
        QCOMPARE(r.count, 1);
        QVERIFY(mx::password::verify(u"new"_s, r.pwd));
    }

    void missingListLeavesNothing()
    {
        AppDir app;
        // Without the list the create fails as an Error, and no copy of the template is left
        // behind.
        QVERIFY(QFile::remove(app.data(u"MultiDB.MDB"_s)));
        const mx::Outcome o = mx::accountsets::createAccountSet(app.path, u"C"_s, u""_s, u""_s);
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Error);
        QVERIFY(o.text.startsWith(u"建立账套失败。"_s));
        QVERIFY(!QFile::exists(app.data(u"C.MDB"_s)));
    }

    void brokenListLeavesNoFile()
    {
        AppDir app;
        {
            mx::Database db(u"break-list"_s);
            QString err;
            QVERIFY(db.openFile(app.data(u"MultiDB.MDB"_s), &err));
            // With the table dropped, no list row can be written, and no copy of the template may
            // remain.
            db.exec(u"DROP TABLE MultiDBTable"_s);
        }
        const mx::Outcome o = mx::accountsets::createAccountSet(app.path, u"D"_s, u""_s, u""_s);
        QVERIFY(!o.ok);
        QCOMPARE(o.kind, mx::MessageKind::Error);
        QVERIFY(o.text.startsWith(u"建立账套失败。"_s));
        QVERIFY(!QFile::exists(app.data(u"D.MDB"_s)));
    }

    void twoCreatorsOneName()
    {
        AppDir app;
        mx::Outcome a, b;
        // Two threads create the same name at the same time, each with its own password.
        std::thread t1([&] { a = mx::accountsets::createAccountSet(app.path, u"同名"_s, u"1"_s, u""_s); });
        std::thread t2([&] { b = mx::accountsets::createAccountSet(app.path, u"同名"_s, u"2"_s, u""_s); });
        t1.join();
        t2.join();
        // Exactly one create succeeds. The other gets the name-taken text, and the single row
        // holds the winner's password.
        QCOMPARE(int(a.ok) + int(b.ok), 1);
        const mx::Outcome &lost = a.ok ? b : a;
        QCOMPARE(lost.text, u"该账套文件已存在，请重新输入。"_s);
        const ListRow r = listRow(app, u"同名"_s);
        QCOMPARE(r.count, 1);
        QVERIFY(mx::password::verify(a.ok ? u"1"_s : u"2"_s, r.pwd));
    }
};

QTEST_GUILESS_MAIN(TestAccountSets)
#include "test_accountsets.moc"
