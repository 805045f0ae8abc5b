// Pure helpers: money arithmetic, money in capitals, display texts, dates, the INI file.
#include "core/data/helpers.h"
#include "core/data/inifile.h"
#include "core/data/money.h"
#include "core/data/passwordhash.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::Money;

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void moneyToChinese_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("1234.56") << 1234.56 << u"壹仟贰佰叁拾肆元伍角陆分"_s;
        QTest::newRow("100.5") << 100.5 << u"壹佰零拾零元伍角零分"_s;
        QTest::newRow("zero") << 0.0 << u"零元零角零分"_s;
        QTest::newRow("negative") << -12.34 << u"负壹拾贰元叁角肆分"_s;
        QTest::newRow("hundred billions") << 123456789012.0
                                          << u"壹仟贰佰叁十肆亿伍仟陆佰柒拾捌万玖仟零佰壹拾贰元零角零分"_s;
    }
    void moneyToChinese()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(mx::MoneyToChinese(amount), text);
    }
    void moneyToChineseUnitsBeyondBillions()
    {
        // position 12 uses "十", not "拾"
        QCOMPARE(mx::MoneyToChinese(10000000000.0), u"壹佰零十零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s);
    }

    void displayTexts()
    {
        QCOMPARE(mx::KeyOfText(u"12)原料仓"_s), 12);
        QCOMPARE(mx::KeyOfText(u"原料仓"_s), -1);
        QCOMPARE(mx::SecondField(u"3)A)B"_s), u"A"_s);
        QCOMPARE(mx::ThirdField(u"3)A)B"_s), u"B"_s);
        QCOMPARE(mx::SecondField(u"3)A"_s), QString());
        QCOMPARE(mx::ThirdField(u"3)A"_s), QString());
        QCOMPARE(mx::TextBefore(u"a)b"_s, u")"_s), u"a"_s);
        QCOMPARE(mx::TextAfter(u"ab"_s, u")"_s), QString());
        QCOMPARE(mx::DisplayText(3, u" 成品仓 "_s), u"3)成品仓"_s);
    }

    void dates()
    {
        QVERIFY(mx::IsValidDate(u" 2024-03-15 "_s));
        QVERIFY(!mx::IsValidDate(u"2024-13-40"_s));
        QVERIFY(!mx::IsValidDate(u"15/03/2024"_s));
        QCOMPARE(mx::LastDayOfMonth(QDate(2024, 2, 3)), QDate(2024, 2, 29));
        QCOMPARE(mx::LastDayOfMonth(QDate(2023, 12, 9)), QDate(2023, 12, 31));
        QCOMPARE(mx::BaseSQL(u"select * from CKJH where IsSH = TRUE"_s), u"SELECT * FROM CKJH "_s);
        QCOMPARE(mx::BaseSQL(u"select * from CKJH"_s), u"select * from CKJH"_s);
    }

    void safeNames()
    {
        QVERIFY(mx::isSafeFileName(u"财务2024"_s));
        for (const auto &bad : {u"../x"_s, u"a/b"_s, u""_s, u"  "_s, u"a\\b"_s, u".."_s})
            QVERIFY2(!mx::isSafeFileName(bad), qPrintable(bad));
    }

    void moneyArithmetic()
    {
        Money a, b;
        QVERIFY(Money::parse(u"0.1"_s, &a));
        QVERIFY(Money::parse(u"0.2"_s, &b));
        QCOMPARE((a + b).toString(4), u"0.3000"_s);
        QVERIFY(!Money::parse(u"12a"_s, &a));
        QVERIFY(!Money::parse(u""_s, &a));
        QVERIFY(Money::parse(u"-1,234.56785"_s, &a));
        QCOMPARE(a.toString(4), u"-1234.5679"_s);
        // 10 at 2.00 and 10 at 4.00: cost price 3.00
        QCOMPARE((Money::fromInt(60) / Money::fromInt(20)).toString(2), u"3.00"_s);
        QCOMPARE(Money::fromInt(1) / Money::fromInt(0), Money());
        // ties to even at the fourth decimal: 0.00005 -> 0.0000, 0.00015 -> 0.0002
        QCOMPARE(Money::fromUnits(1).divideBankers(Money::fromInt(2)).units(), 0);
        QCOMPARE(Money::fromUnits(3).divideBankers(Money::fromInt(2)).units(), 2);
        QCOMPARE(Money::fromDouble(2.675).toString(2), u"2.68"_s);
        QCOMPARE((Money::fromDouble(1.5) * Money::fromDouble(3.3333)).toString(4), u"5.0000"_s);
        QCOMPARE(Money::fromVariant(QVariant(u"12.3400"_s)).toString(2), u"12.34"_s);
        QCOMPARE(Money::fromVariant(QVariant()).units(), 0);
        QCOMPARE(Money::fromInt(5).format(u"0."_s), u"5"_s);
        QCOMPARE(Money::fromDouble(5.125).format(u"0.00"_s), u"5.13"_s);
        QCOMPARE(mx::decimalsOfFormat(u"0.0000"_s), 4);
        QCOMPARE(Money::fromDouble(12.5).toPlainString(), u"12.5"_s);
        QCOMPARE(Money::fromInt(-3).toPlainString(), u"-3"_s);
        QCOMPARE(Money::fromUnits(1).toPlainString(), u"0.0001"_s);
        QCOMPARE(Money().toPlainString(), u"0"_s);
    }

    void iniFileKeepsOrderAndIgnoresCase()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u"/SysSet.ini"_s;
        mx::IniFile ini(path);
        ini.writeString(u"SysSet"_s, u"Zeta"_s, u"1"_s);
        ini.writeString(u"SysSet"_s, u"Alpha"_s, u"中文"_s);
        ini.writeInteger(u"Servercfg"_s, u"ServerIP"_s, 7);
        QVERIFY(ini.save());
        mx::IniFile back(path);
        back.load();
        QCOMPARE(back.keys(u"sysset"_s), (QStringList{u"Zeta"_s, u"Alpha"_s}));
        QCOMPARE(back.readString(u"SYSSET"_s, u"alpha"_s), u"中文"_s);
        QCOMPARE(back.readInteger(u"servercfg"_s, u"ServerIp"_s, 0), 7);
        QCOMPARE(back.readInteger(u"SysSet"_s, u"Alpha"_s, 42), 42); // not a number
        QCOMPARE(back.readString(u"Nope"_s, u"x"_s, u"def"_s), u"def"_s);
    }

    void garbledIniYieldsDefaults()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u"/SysSet.ini"_s;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02garbage\n=novalue\nDBType=929\n[SysSet\nMultiDB=x\n[SysSet]\nDBType=929\n");
        f.close();
        mx::IniFile ini(path);
        ini.load();
        QCOMPARE(ini.readInteger(u"SysSet"_s, u"DBType"_s, 326), 929);
        QCOMPARE(ini.readInteger(u"SysSet"_s, u"MultiDB"_s, 326), 326);
    }

    void passwordHashes()
    {
        const QString h = mx::password::hash(u"secret"_s);
        QVERIFY(mx::password::isHash(h));
        QVERIFY(!h.contains(u"secret"_s));
        QVERIFY(mx::password::verify(u"secret"_s, h));
        QVERIFY(!mx::password::verify(u"Secret"_s, h));
        QVERIFY(mx::password::hash(u"secret"_s) != h); // salted
        bool legacy = false;
        QVERIFY(mx::password::verify(u"old"_s, u"old"_s, &legacy));
        QVERIFY(legacy);
        QVERIFY(mx::password::verify(QString(), mx::password::hash(QString())));
    }
};

QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
