// The user manual help/index.html as the program ships it: every picture it shows lies in
// the application folder's help/images, every jump within it has its target, it fetches
// nothing from outside, and every item of the main menu is described, so a new module
// cannot go undocumented.
#include "core/data/menucatalogue.h"
#include "tests/support/sourcedir.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QString appHelp()
{
    return qEnvironmentVariable("MX_APP_DIR") + u"/help/"_s;
}

QString readManual()
{
    QFile f(appHelp() + u"index.html"_s);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The values of one attribute over every tag of the manual.
QStringList attributeValues(const QString &html, const QString &attribute)
{
    QStringList out;
    const QRegularExpression re(u"\\s"_s + attribute + u"\\s*=\\s*\"([^\"]*)\""_s);
    for (auto it = re.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// What a reader sees: the text without tags, the few entities the manual uses decoded.
QString visibleText(const QString &html)
{
    QString text = html;
    text.remove(QRegularExpression(u"<[^>]*>"_s));
    text.replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s)
        .replace(u"&amp;"_s, u"&"_s);
    return text;
}

// The texts of the program as its sources write them: C++ string literals (a doubled
// backslash stands for one) and the delivered pages.
QString programTexts()
{
    QString all;
    const QString root = mx::test::sourceDir() + u"/"_s;
    for (const QString &folder : {u"client"_s, u"core"_s, u"cli"_s, u"resources/nav"_s}) {
        QDirIterator it(root + folder, {u"*.cpp"_s, u"*.h"_s, u"*.html"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
    }
    return all.replace(u"\\\\"_s, u"\\"_s);
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT

    QString m_html;

private slots:
    void initTestCase()
    {
        m_html = readManual();
        QVERIFY2(!m_html.isEmpty(), qPrintable(u"no manual at "_s + appHelp() + u"index.html"_s));
    }

    void everyPictureIsShipped()
    {
        const QStringList sources = attributeValues(m_html, u"src"_s);
        QVERIFY(!sources.isEmpty());
        for (const QString &src : sources) {
            QVERIFY2(src.startsWith(u"images/"_s) && !src.contains(u".."_s), qPrintable(src));
            const QImage picture(appHelp() + src);
            QVERIFY2(!picture.isNull(), qPrintable(u"missing or unreadable: help/"_s + src));
            QVERIFY2(picture.width() <= 1024, qPrintable(src));
        }
    }

    // A picture in the source folder that the manual does not show only makes the program
    // bigger.
    void everyDeliveredPictureIsShown()
    {
        const QStringList sources = attributeValues(m_html, u"src"_s);
        const QDir images(mx::test::sourceDir() + u"/resources/help/images"_s);
        const QStringList files = images.entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QVERIFY2(sources.contains(u"images/"_s + file), qPrintable(file));
    }

    void everyJumpHasItsTarget()
    {
        const QStringList ids = attributeValues(m_html, u"id"_s);
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
        int jumps = 0;
        for (const QString &href : attributeValues(m_html, u"href"_s)) {
            if (!href.startsWith(u'#'))
                continue;
            ++jumps;
            QVERIFY2(ids.contains(href.mid(1)), qPrintable(href));
        }
        QVERIFY(jumps > 0);
    }

    // One file that opens anywhere: no scripts, style sheets, frames or pictures fetched
    // from elsewhere.
    void fetchesNothing()
    {
        for (const QString &tag : {u"<script"_s, u"<link"_s, u"<iframe"_s, u"<object"_s, u"<embed"_s, u"@import"_s})
            QVERIFY2(!m_html.contains(tag, Qt::CaseInsensitive), qPrintable(tag));
        for (const QString &href : attributeValues(m_html, u"href"_s))
            QVERIFY2(href.startsWith(u'#'), qPrintable(href));
        QVERIFY(!m_html.contains(u"url("_s, Qt::CaseInsensitive));
    }

    // Captions, buttons and messages in Chinese quotation marks are the program's own, so
    // the reader finds them on the screen; a button's underlined letter is its "&" mnemonic.
    void everyQuotedTextIsTheProgramsOwn_data()
    {
        QTest::addColumn<QString>("quoted");
        const QString text = visibleText(readManual());
        QSet<QString> seen;
        const QRegularExpression quote(u"“([^”]*)”"_s);
        for (auto it = quote.globalMatch(text); it.hasNext();) {
            const QString q = it.next().captured(1);
            if (!seen.contains(q)) {
                seen.insert(q);
                QTest::newRow(qPrintable(q)) << q;
            }
        }
        QVERIFY(seen.size() > 50);
    }
    void everyQuotedTextIsTheProgramsOwn()
    {
        QFETCH(QString, quoted);
        static const QString program = programTexts();
        QString withMnemonic = quoted;
        withMnemonic.replace(QRegularExpression(u"\\(([A-Z])\\)"_s), u"(&\\1)"_s);
        QVERIFY2(program.contains(quoted) || program.contains(withMnemonic), qPrintable(quoted));
    }

    void everyMenuItemIsDescribed_data()
    {
        QTest::addColumn<QString>("caption");
        for (const auto &item : mx::menu::mainMenu())
            if (!item.hidden)
                QTest::newRow(qPrintable(item.name)) << item.caption;
    }
    void everyMenuItemIsDescribed()
    {
        QFETCH(QString, caption);
        QVERIFY2(visibleText(m_html).contains(caption), qPrintable(caption));
    }
};

QTEST_MAIN(TestManual)
#include "test_manual.moc"
