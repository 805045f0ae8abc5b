// The phone app in Debian's Chromium (headless, a 360x740 touch screen) against the real
// mxstock-server on a fresh account set of the test's edition: floor_e2e.mjs plays what a
// worker does on the floor, and each case then reads the account set the way the desktop
// does: the drafts in the bill list, their lines and quantities, an audit through
// mxstock-cli and the stock it leaves.
#include "core/bills/billservice.h"
#include "core/bills/stockguard.h"
#include "core/masterdata/packs.h"
#include "tests/bills/billfixture.h"
#include "tests/support/clirun.h"
#include "tests/support/masterdatarows.h"
#include "tests/support/sourcedir.h"
#include "tests/support/testaccountset.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace billtest;

namespace {

const QString Bottle = u"6900000000017"_s;   // B1 矿泉水, by the bottle
const QString Case = u"6901234567892"_s;     // B1 by the case of 24
const QString Noodles = u"6900000000014"_s;  // G2 方便面, none in stock
const QString Warehouse = u"一号仓"_s;
const QString NoRight = u"没有分配此权限。"_s;
const QString WrongPassword = u"登陆失败，验证用户和密码错误，请重新输入您的密码。"_s;

// What the browser tests need besides the server: node, Chromium and the npm packages.
struct Tools {
    QString node, chromium, modules, script, server, zint;
    QString missing() const
    {
        QStringList m;
        if (node.isEmpty())
            m << u"node"_s;
        if (chromium.isEmpty())
            m << u"chromium"_s;
        if (modules.isEmpty() || !QFileInfo::exists(modules + u"/puppeteer-core"_s))
            m << u"the phone app's npm packages (target mxweb)"_s;
        if (!QFileInfo::exists(server))
            m << u"mxstock-server"_s;
        if (!QFileInfo::exists(qEnvironmentVariable("MX_APP_DIR") + u"/web/index.html"_s))
            m << u"the built phone app (app/web)"_s;
        return m.join(u", "_s);
    }
};

Tools findTools()
{
    Tools t;
    t.node = QStandardPaths::findExecutable(u"node"_s);
    if (t.node.isEmpty())
        t.node = QStandardPaths::findExecutable(u"nodejs"_s);
    t.chromium = qEnvironmentVariable("MX_CHROMIUM");
    if (t.chromium.isEmpty())
        t.chromium = QStandardPaths::findExecutable(u"chromium"_s);
    t.modules = qEnvironmentVariable("MX_WEB_MODULES");
    t.script = mx::test::sourceDir() + u"/tests/web/floor_e2e.mjs"_s;
    t.server = qEnvironmentVariable("MX_APP_DIR") + u"/mxstock-server"_s;
    t.zint = QStandardPaths::findExecutable(u"zint"_s);
    return t;
}

// A running mxstock-server on the account set, stopped when the case ends.
class Server {
public:
    ~Server()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.terminate();
            if (!m_p.waitForFinished(15000)) {
                m_p.kill();
                m_p.waitForFinished();
            }
        }
    }
    QString start(const Tools &tools, mx::test::TestAccountSet &set)
    {
        m_p.setProcessChannelMode(QProcess::SeparateChannels);
        m_p.start(tools.server, {u"--app-dir"_s, set.appPath(), u"--account-set"_s, set.params().CurDBName,
                                 u"--port"_s, u"0"_s, u"--listen"_s, u"127.0.0.1"_s});
        if (!m_p.waitForStarted())
            return u"mxstock-server did not start"_s;
        static const QRegularExpression ready(u"listening on port (\\d+)"_s);
        QByteArray out;
        // Bounded by the server's own start, not a timing: it answers or exits.
        for (int i = 0; i < 120 && m_p.state() == QProcess::Running; ++i) {
            m_p.waitForReadyRead(500);
            out += m_p.readAllStandardOutput();
            const auto match = ready.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                return {};
            }
        }
        return u"mxstock-server did not come up: "_s + QString::fromUtf8(out + m_p.readAllStandardError());
    }
    QString url() const { return u"https://127.0.0.1:%1/"_s.arg(m_port); }

private:
    QProcess m_p;
    int m_port = 0;
};

// A fresh account set with what the floor works on: warehouse 一号仓, B1 矿泉水 (class 饮料,
// 10 in stock, a bottle's and a case's bar code), G2 方便面 (none in stock), supplier S001,
// customer C001, operator 002 with a new operator's rights only, operator 003 stopped.
struct Fixture {
    mx::test::TestAccountSet set;
    Tools tools = findTools();
    Server server;
    int w = 0;
    QString error;

    bool ready()
    {
        if (!set.ok())
            return false;
        mx::Database &db = set.db();
        w = addWarehouse(db, Warehouse);
        const int drinks = mx::test::addClass(db, u"ZlSpClass"_s, 0, u"饮料"_s);
        db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState, SpPrice, SpOutPrice, SpSN, ClassID) "
                u"VALUES ('B1', '矿泉水', '550ml', '瓶', '启用', 1, 2, :sn, :c)"_s,
                {{u":sn"_s, Bottle}, {u":c"_s, drinks}});
        db.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState, SpPrice, SpOutPrice, SpSN) "
                u"VALUES ('G2', '方便面', '', '包', '启用', 3, 4.5, :sn)"_s,
                {{u":sn"_s, Noodles}});
        const mx::Outcome pack = mx::masterdata::savePack(db, {0, u"B1"_s, u"箱"_s, u"24"_s, Case, u"20"_s, {}});
        if (!pack) {
            error = pack.text;
            return false;
        }
        setStock(db, w, u"B1"_s, m("10"), m("10"), m("10"));
        db.exec(u"INSERT INTO ZlCustom (CusCode, CusName, CusState) VALUES ('S001', '东方供货', '启用'), "
                u"('C001', '西城超市', '启用')"_s);
        mx::test::CliOptions o;
        o.extra.insert(u"MXSTOCK_NEW_PASSWORD"_s, u"pass2"_s);
        const mx::test::CliRun add = mx::test::runCli(
            {u"--app-dir"_s, set.appPath(), u"--account-set"_s, set.params().CurDBName, u"--operator"_s, u"admin"_s,
             u"operator"_s, u"add"_s, u"002"_s, u"仓管员"_s},
            o);
        if (add.code != 0) {
            error = u"operator add: "_s + add.err;
            return false;
        }
        db.exec(u"INSERT INTO ZlUserInfo (UserCode, UserName, UseState) VALUES ('003', '已停用', 0)"_s);
        error = server.start(tools, set);
        return error.isEmpty();
    }

    // One scenario of floor_e2e.mjs; what the user saw comes back as JSON.
    QJsonObject play(const QString &scenario, const QJsonObject &args, const QString &video = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"MX_FLOOR_URL"_s, server.url());
        env.insert(u"MX_CHROMIUM"_s, tools.chromium);
        env.insert(u"MX_WEB_MODULES"_s, tools.modules);
        env.insert(u"MX_SHOT_DIR"_s, set.appPath());
        if (!video.isEmpty())
            env.insert(u"MX_FAKE_VIDEO"_s, video);
        p.setProcessEnvironment(env);
        QJsonObject all = args;
        all.insert(u"operator"_s, args.contains(u"operator"_s) ? args[u"operator"_s] : QJsonValue(u"admin"_s));
        p.start(tools.node, {tools.script, scenario, QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact))});
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
        }
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const qsizetype at = out.lastIndexOf(u"RESULT "_s);
        if (p.exitCode() != 0 || at < 0) {
            error = scenario + u": "_s + err + out;
            return {};
        }
        return QJsonDocument::fromJson(out.mid(at + 7).trimmed().toUtf8()).object();
    }

    // A stored bill's lines as the desktop reads them.
    std::vector<mx::bills::BillLine> lines(const QString &type, const QString &code)
    {
        mx::bills::BillService service(set.db(), set.params());
        mx::bills::BillDraft d;
        const mx::Outcome o = service.load(billType(type), code, &d);
        if (!o)
            error = o.text;
        return d.lines;
    }
    const mx::bills::BillLine *line(const std::vector<mx::bills::BillLine> &ls, const QString &goods)
    {
        for (const auto &l : ls)
            if (l.SpCode.trimmed() == goods)
                return &l;
        return nullptr;
    }
    QStringList billCodes(const QString &table, bool audited)
    {
        QStringList out;
        QSqlQuery q = set.db().exec(u"SELECT BillCode FROM "_s + table + u" WHERE IsSH = :s ORDER BY BillCode"_s,
                                    {{u":s"_s, audited ? 1 : 0}});
        while (q.next())
            out << q.value(0).toString().trimmed();
        return out;
    }
    mx::test::CliRun cli(const QStringList &args)
    {
        return mx::test::runCli(set, args);
    }
};

#define FIXTURE(f)                                                                                                     \
    Fixture f;                                                                                                         \
    const bool f##Ready = f.ready();                                                                                   \
    MX_REQUIRE_ACCOUNT_SET(f.set);                                                                                     \
    QVERIFY2(f##Ready, qPrintable(f.error))

#define PLAY(f, result, ...)                                                                                           \
    const QJsonObject result = f.play(__VA_ARGS__);                                                                    \
    QVERIFY2(f.error.isEmpty(), qPrintable(f.error))

QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

QJsonArray array(const QStringList &l)
{
    return QJsonArray::fromStringList(l);
}

// Chromium's fake camera plays a .y4m: a bar code drawn by zint (a program nobody here
// wrote), on white, as ten grey frames of 640x480.
QString barcodeVideo(const Tools &tools, const QString &dir, const QString &digits, QString *error)
{
    const QString png = dir + u"/code.png"_s;
    QProcess z;
    z.start(tools.zint, {u"-b"_s, u"13"_s, u"-d"_s, digits, u"--scale=4"_s, u"-o"_s, png});
    if (!z.waitForFinished(60000) || z.exitCode() != 0) {
        *error = u"zint: "_s + QString::fromUtf8(z.readAllStandardError());
        return {};
    }
    const int W = 640, H = 480;
    QImage canvas(W, H, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        const QImage code = QImage(png).scaled(W - 80, H - 80, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&canvas);
        painter.drawImage((W - code.width()) / 2, (H - code.height()) / 2, code);
    }
    const QImage frame = canvas.convertToFormat(QImage::Format_Grayscale8);
    const QString y4m = dir + u"/code.y4m"_s;
    QFile f(y4m);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return {};
    }
    f.write(QByteArrayLiteral("YUV4MPEG2 W640 H480 F10:1 Ip A1:1 C420jpeg\n"));
    const QByteArray chroma(W * H / 2, char(128));
    for (int i = 0; i < 10; ++i) {
        f.write(QByteArrayLiteral("FRAME\n"));
        for (int y = 0; y < H; ++y)
            f.write(reinterpret_cast<const char *>(frame.constScanLine(y)), W);
        f.write(chroma);
    }
    return y4m;
}

} // namespace

class TestFloorWeb : public QObject {
    Q_OBJECT
private slots:
    // Without node, Chromium, the npm packages, the built app or the server nothing here can
    // run: the whole test shows as skipped, naming what is missing.
    void initTestCase()
    {
        if (const QString missing = findTools().missing(); !missing.isEmpty())
            QSKIP(qPrintable(u"missing for the browser tests: "_s + missing));
    }

    // The enabled operators to choose from, the desktop's refusal of a wrong password, a
    // password typed fast and ended with Enter taken as a password (not a scan), and a home
    // screen no wider than the phone.
    void logIn()
    {
        FIXTURE(f);
        PLAY(f, r, u"login"_s, {{u"operator"_s, u"002"_s}, {u"password"_s, u"pass2"_s}, {u"wrongPassword"_s, u"wrong"_s}});
        const QStringList operators = strings(r[u"operators"_s]);
        QVERIFY2(operators.contains(u"002 仓管员"_s), qPrintable(operators.join(u'|')));
        QVERIFY2(!operators.join(u'|').contains(u"003"_s), qPrintable(operators.join(u'|')));
        QCOMPARE(r[u"refusal"_s].toString(), WrongPassword);
        QCOMPARE(r[u"operator"_s].toString(), u"仓管员"_s);
        QCOMPARE(r[u"width"_s].toInt(), 360);
    }

    // A scan on the home screen looks the goods up; in the search field typing slowly
    // searches, and the same field takes a scanner's burst as a scan and keeps what was typed
    // before it.
    void lookUpTypedAndScanned()
    {
        FIXTURE(f);
        PLAY(f, r, u"lookup"_s, {{u"password"_s, u""_s}, {u"typed"_s, u"矿泉"_s}, {u"barcode"_s, Case}});
        QCOMPARE(r[u"fromHome"_s].toString(), u"矿泉水"_s);
        QCOMPARE(strings(r[u"found"_s]), QStringList{u"B1"_s});
        QCOMPARE(r[u"searchAfterTyping"_s].toString(), u"矿泉"_s);
        QCOMPARE(r[u"searchAfterScan"_s].toString(), u"矿泉"_s);
        QCOMPARE(r[u"card"_s].toString(), u"矿泉水"_s);
        const QStringList stock = strings(r[u"stock"_s]);
        const qsizetype at = stock.indexOf(Warehouse);
        QVERIFY2(at >= 0 && at + 1 < stock.size(), qPrintable(stock.join(u'|')));
        QCOMPARE(m(stock[at + 1].toLatin1().constData()), m("10"));
    }

    // A receipt by wedge scans: the bottle twice raises one line, the case adds 24, the
    // noodles a line of their own; the draft is an ordinary draft that mxstock-cli audits.
    void receiveByWedge()
    {
        FIXTURE(f);
        PLAY(f, r, u"receiveWedge"_s,
             {{u"password"_s, u""_s}, {u"warehouse"_s, Warehouse}, {u"partnerQuery"_s, u"S001"_s},
              {u"partner"_s, u"S001"_s}, {u"scans"_s, array({Bottle, Bottle, Case, Noodles})}, {u"lineCount"_s, 2}});
        const QString code = r[u"billCode"_s].toString();
        QVERIFY2(!code.isEmpty(), qPrintable(r[u"message"_s].toString()));
        QVERIFY(r[u"message"_s].toString().contains(code));
        QCOMPARE(f.billCodes(u"CKJH"_s, false), QStringList{code});
        const auto lines = f.lines(u"CKJH"_s, code);
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QCOMPARE(lines.size(), size_t(2));
        QVERIFY(f.line(lines, u"B1"_s) && f.line(lines, u"G2"_s));
        QCOMPARE(m(f.line(lines, u"B1"_s)->SpQty.toLatin1().constData()), m("26"));
        QCOMPARE(m(f.line(lines, u"G2"_s)->SpQty.toLatin1().constData()), m("1"));

        const mx::test::CliRun audit = f.cli({u"audit"_s, u"CKJH"_s, code});
        QVERIFY2(audit.code == 0, qPrintable(audit.err));
        QCOMPARE(f.billCodes(u"CKJH"_s, true), QStringList{code});
        QCOMPARE(stock(f.set.db(), f.w, u"B1"_s).count, m("36"));
        QCOMPARE(stock(f.set.db(), f.w, u"G2"_s).count, m("1"));
    }

    // An operator with the receipt's audit right audits it from the phone: he reads the
    // desktop's text and the stock is in.
    void receiveAndAuditOnPhone()
    {
        FIXTURE(f);
        PLAY(f, r, u"receiveWedge"_s,
             {{u"password"_s, u""_s}, {u"warehouse"_s, Warehouse}, {u"partnerQuery"_s, u"S001"_s},
              {u"partner"_s, u"S001"_s}, {u"scans"_s, array({Case, Bottle})}, {u"lineCount"_s, 1},
              {u"audit"_s, true}});
        const mx::bills::BillType &t = billType(u"CKJH"_s);
        QCOMPARE(r[u"message"_s].toString(),
                 t.msg.listAuditDone.isEmpty() ? mx::bills::texts::ListAuditDone : t.msg.listAuditDone);
        const QString code = r[u"billCode"_s].toString();
        QCOMPARE(f.billCodes(u"CKJH"_s, true), QStringList{code});
        QCOMPARE(f.billCodes(u"CKJH"_s, false), QStringList{});
        QCOMPARE(stock(f.set.db(), f.w, u"B1"_s).count, m("35"));
    }

    // A receipt by the camera: Chromium's fake camera films a printed EAN-13.
    void receiveByCamera()
    {
        FIXTURE(f);
        if (f.tools.zint.isEmpty())
            QSKIP("zint is not installed: no bar code to film");
        QString videoError;
        const QString video = barcodeVideo(f.tools, f.set.appPath(), Noodles.left(12), &videoError);
        QVERIFY2(!video.isEmpty(), qPrintable(videoError));
        PLAY(f, r, u"receiveCamera"_s,
             {{u"password"_s, u""_s}, {u"warehouse"_s, Warehouse}, {u"partnerQuery"_s, u"S001"_s},
              {u"partner"_s, u"S001"_s}, {u"goods"_s, u"G2"_s}},
             video);
        const QString code = r[u"billCode"_s].toString();
        QCOMPARE(f.billCodes(u"CKJH"_s, false), QStringList{code});
        const auto lines = f.lines(u"CKJH"_s, code);
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].SpCode.trimmed(), u"G2"_s);
        QCOMPARE(m(lines[0].SpQty.toLatin1().constData()), m("1"));
    }

    // Picking goods the warehouse does not hold: the phone shows the desktop's warning for
    // the line and still keeps the draft, as the desktop does ahead of a save.
    void pickWithOversellWarning()
    {
        FIXTURE(f);
        PLAY(f, r, u"issueOversell"_s,
             {{u"password"_s, u""_s}, {u"warehouse"_s, Warehouse}, {u"partnerQuery"_s, u"C001"_s},
              {u"partner"_s, u"C001"_s}, {u"barcode"_s, Noodles}});
        const QString expected =
            mx::bills::shortfallLines({{u"G2"_s, u"方便面"_s, Warehouse, mx::Money(), m("-1")}});
        const QStringList warnings = strings(r[u"warnings"_s]);
        QVERIFY2(warnings.join(u'\n').contains(expected), qPrintable(warnings.join(u'\n') + u" / "_s + expected));
        const QString code = r[u"billCode"_s].toString();
        QCOMPARE(f.billCodes(u"SXCH"_s, false), QStringList{code});
        const auto lines = f.lines(u"SXCH"_s, code);
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(m(lines[0].SpQty.toLatin1().constData()), m("1"));
        QCOMPARE(stock(f.set.db(), f.w, u"G2"_s).count, mx::Money());
    }

    // A stock-take of one class through a dead zone: two scans online, one whose answer is
    // lost after the server applied it, three more offline (a bottle, goods of another class,
    // a case); everything arrives once the connection is back, the lost batch counted once:
    // 2 + 1 + 1 + 24, and only the stranger refused.
    // Either the connection comes back under the open page, or the page was closed in the
    // dead zone and the app is opened again later.
    void countThroughDeadZone_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("connection back") << false;
        QTest::newRow("page closed and opened again") << true;
    }
    void countThroughDeadZone()
    {
        QFETCH(bool, reopen);
        FIXTURE(f);
        PLAY(f, r, u"countOffline"_s,
             {{u"password"_s, u""_s}, {u"warehouse"_s, Warehouse}, {u"cls"_s, u"饮料"_s},
              {u"online"_s, array({Bottle, Bottle})}, {u"lostAnswer"_s, Bottle},
              {u"offline"_s, array({Bottle, Noodles, Case})},
              {u"reopen"_s, reopen}});
        QCOMPARE(r[u"lost"_s].toInt(), 1);
        // The noodles are no goods of this stock-take: refused on their own, the scans sent
        // with them still count.
        const QStringList problems = strings(r[u"problems"_s]);
        QVERIFY2(problems.size() == 1 && problems[0].startsWith(u"方便面"_s), qPrintable(problems.join(u'|')));
        QVERIFY2(r[u"offlineStatus"_s].toString().contains(u"待发送"_s), qPrintable(r[u"offlineStatus"_s].toString()));
        QVERIFY2(r[u"bar"_s].toString().contains(u"离线"_s), qPrintable(r[u"bar"_s].toString()));
        const QString code = r[u"billCode"_s].toString();
        QCOMPARE(f.billCodes(u"KCPD"_s, false), QStringList{code});
        const auto lines = f.lines(u"KCPD"_s, code);
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].SpCode.trimmed(), u"B1"_s);
        QCOMPARE(m(lines[0].SpPDQty.toLatin1().constData()), m("28"));
        QCOMPARE(m(lines[0].SpSysQty.toLatin1().constData()), m("10"));

        const mx::test::CliRun audit = f.cli({u"audit"_s, u"KCPD"_s, code});
        QVERIFY2(audit.code == 0, qPrintable(audit.err));
        QCOMPARE(stock(f.set.db(), f.w, u"B1"_s).count, m("28"));
    }

    // An operator without the receipt's rights reads the desktop's refusal on the phone, and
    // the server refuses an audit asked for behind the app's back; nothing is stored.
    void refusalsWithoutRights()
    {
        FIXTURE(f);
        PLAY(f, made, u"receiveWedge"_s,
             {{u"password"_s, u""_s}, {u"warehouse"_s, Warehouse}, {u"partnerQuery"_s, u"S001"_s},
              {u"partner"_s, u"S001"_s}, {u"scans"_s, array({Bottle})}, {u"lineCount"_s, 1}});
        PLAY(f, r, u"noRights"_s,
             {{u"operator"_s, u"002"_s}, {u"password"_s, u"pass2"_s}, {u"warehouse"_s, Warehouse},
              {u"partnerQuery"_s, u"S001"_s}, {u"partner"_s, u"S001"_s}, {u"barcode"_s, Bottle},
              {u"otherDocId"_s, made[u"docId"_s]}});
        QCOMPARE(r[u"refusal"_s].toString(), NoRight);
        QVERIFY(!r[u"auditButton"_s].toBool());
        const QJsonObject direct = r[u"direct"_s].toObject();
        QCOMPARE(direct[u"status"_s].toInt(), 403);
        QCOMPARE(QJsonDocument::fromJson(direct[u"body"_s].toString().toUtf8())[u"error"_s].toString(), NoRight);
        QCOMPARE(f.billCodes(u"CKJH"_s, false), QStringList{made[u"billCode"_s].toString()});
        QCOMPARE(f.billCodes(u"CKJH"_s, true), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestFloorWeb)
#include "test_floorweb.moc"
