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
        // The plain form writes every place from the highest digit down, zeros included, and
        // always ends with 角 and 分.
        QTest::newRow("1234.56") << 1234.56 << u"壹仟贰佰叁拾肆元伍角陆分"_s;
        // 100.5 still shows its zero tens and units as 零拾零元, and its empty fen as 零分.
        QTest::newRow("100.5") << 100.5 << u"壹佰零拾零元伍角零分"_s;
        QTest::newRow("zero") << 0.0 << u"零元零角零分"_s;
        // A sign shows as 负 before the capitals.
        QTest::newRow("negative") << -12.34 << u"负壹拾贰元叁角肆分"_s;
        QTest::newRow("hundred billions") << 123456789012.0
                                          << u"壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零佰壹拾贰元零角零分"_s;
        // 99999999999.99 has eleven yuan digits and reaches 佰亿.
        QTest::newRow("largest") << 99999999999.99 << u"玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;
        QTest::newRow("fen only") << 100.05 << u"壹佰零拾零元零角伍分"_s;
    }
    void moneyToChinese()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(mx::MoneyToChinese(amount), text);
    }
    void moneyToChineseUnitsBeyondBillions()
    {
        // The ten-yi position is written 拾 like every other ten: 十 is the figure a bill
        // must not carry, as it is easily changed.
        QCOMPARE(mx::MoneyToChinese(10000000000.0), u"壹佰零拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分"_s);
    }

    // The banking rules for writing amounts on bills and vouchers, case by case: the
    // rules' own examples first, then the zeros at each place, 整, signs and rounding.
    // The expected texts are written from the rules, not from the function.
    void moneyToChineseBanking_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("text");
        // Examples the rules give.
        QTest::newRow("zero inside") << u"1409.50"_s << u"壹仟肆佰零玖元伍角"_s;
        QTest::newRow("zeros inside, one 零") << u"6007.14"_s << u"陆仟零柒元壹角肆分"_s;
        // 1680.32 has a zero yuan digit, so 零 comes before 叁角, while 元 is still written.
        QTest::newRow("yuan digit zero, jiao follows") << u"1680.32"_s << u"壹仟陆佰捌拾元零叁角贰分"_s;
        // 107000.53 is ten wan and seven thousand. The zero wan digit adds no 零, but the zero yuan
        // digit puts 零 before 伍角.
        QTest::newRow("wan digit zero before thousands") << u"107000.53"_s << u"壹拾万柒仟元零伍角叁分"_s;
        QTest::newRow("jiao zero, fen follows") << u"16409.02"_s << u"壹万陆仟肆佰零玖元零贰分"_s;
        // A zero jiao with fen following gives 零肆分.
        QTest::newRow("jiao zero, fen follows, small") << u"325.04"_s << u"叁佰贰拾伍元零肆分"_s;
        // 整 after an amount that ends at the yuan; none after fen.
        QTest::newRow("one yuan") << u"1"_s << u"壹元整"_s;
        QTest::newRow("ten yuan") << u"10"_s << u"壹拾元整"_s;
        QTest::newRow("zero") << u"0"_s << u"零元整"_s;
        // 100.05 takes no 整 since fen follow, and the zeros between yuan and fen collapse to one
        // 零.
        QTest::newRow("hundred and five fen") << u"100.05"_s << u"壹佰元零伍分"_s;
        // Below one yuan the yuan place is not written at all.
        QTest::newRow("jiao only") << u"0.50"_s << u"伍角"_s;
        QTest::newRow("fen only") << u"0.05"_s << u"伍分"_s;
        QTest::newRow("jiao and fen") << u"0.56"_s << u"伍角陆分"_s;
        // Zeros across the wan and yi groups.
        QTest::newRow("one yi") << u"100000000"_s << u"壹亿元整"_s;
        // In 100001000 the empty wan group and the empty hundreds between 亿 and 壹仟 collapse to a
        // single 零.
        QTest::newRow("yi and thousands") << u"100001000"_s << u"壹亿零壹仟元整"_s;
        QTest::newRow("yi and ten wan") << u"100100000"_s << u"壹亿零壹拾万元整"_s;
        QTest::newRow("yi and one") << u"100000001"_s << u"壹亿零壹元整"_s;
        QTest::newRow("million and a fen") << u"1000000.01"_s << u"壹佰万元零壹分"_s;
        QTest::newRow("ten thousand and a jiao") << u"10000.10"_s << u"壹万元零壹角"_s;
        // 10005000 is 1000 wan and 5000, with no 零, since the thousands place is filled.
        QTest::newRow("thousands of wan") << u"10005000"_s << u"壹仟万伍仟元整"_s;
        // 10000500 has a zero thousands digit after 万, so 零 comes before 伍佰.
        QTest::newRow("wan group starts with zero") << u"10000500"_s << u"壹仟万零伍佰元整"_s;
        // The banking form keeps the leading 壹 of a ten: 壹拾亿.
        QTest::newRow("ten yi") << u"1000000000"_s << u"壹拾亿元整"_s;
        QTest::newRow("largest") << u"99999999999.99"_s
                                 << u"玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;
        // Sign and rounding as the figures print.
        QTest::newRow("negative") << u"-12.30"_s << u"负壹拾贰元叁角"_s;
        // Parsed exactly, 2.675 rounds its half fen up to 捌分. The double overload must give the
        // same text, though the double 2.675 lies just below it.
        QTest::newRow("half a fen rounds up") << u"2.675"_s << u"贰元陆角捌分"_s;
        // -0.004 rounds to zero fen, and zero carries no 负.
        QTest::newRow("negative rounding to nothing") << u"-0.004"_s << u"零元整"_s;
    }
    void moneyToChineseBanking()
    {
        QFETCH(QString, amount);
        QFETCH(QString, text);
        // Each row goes through both overloads: the parsed Money and its double.
        Money m;
        QVERIFY(Money::parse(amount, &m));
        QCOMPARE(mx::MoneyToChinese(m, mx::CapitalsForm::Banking), text);
        QCOMPARE(mx::MoneyToChinese(m.toDouble(), mx::CapitalsForm::Banking), text);
    }

    void displayTexts()
    {
        // The key is the number before the first ')'; text without one gives -1.
        QCOMPARE(mx::KeyOfText(u"12)原料仓"_s), 12);
        QCOMPARE(mx::KeyOfText(u"原料仓"_s), -1);
        QCOMPARE(mx::SecondField(u"3)A)B"_s), u"A"_s);
        QCOMPARE(mx::ThirdField(u"3)A)B"_s), u"B"_s);
        // A missing field comes back empty.
        QCOMPARE(mx::SecondField(u"3)A"_s), QString());
        QCOMPARE(mx::ThirdField(u"3)A"_s), QString());
        QCOMPARE(mx::TextBefore(u"a)b"_s, u")"_s), u"a"_s);
        QCOMPARE(mx::TextAfter(u"ab"_s, u")"_s), QString());
        // The name is trimmed before the key and ')' go in front of it.
        QCOMPARE(mx::DisplayText(3, u" 成品仓 "_s), u"3)成品仓"_s);
    }

    void dates()
    {
        // Surrounding spaces are allowed, but only the year-month-day form with a real month and
        // day passes.
        QVERIFY(mx::IsValidDate(u" 2024-03-15 "_s));
        QVERIFY(!mx::IsValidDate(u"2024-13-40"_s));
        QVERIFY(!mx::IsValidDate(u"15/03/2024"_s));
        // 2024 is a leap year, so February ends on the 29th.
        QCOMPARE(mx::LastDayOfMonth(QDate(2024, 2, 3)), QDate(2024, 2, 29));
        QCOMPARE(mx::LastDayOfMonth(QDate(2023, 12, 9)), QDate(2023, 12, 31));
        // With a WHERE clause the text before it comes back upper-cased, trailing space kept;
        // without one the text is returned untouched, case included.
        QCOMPARE(mx::BaseSQL(u"select * from CKJH where IsSH = TRUE"_s), u"SELECT * FROM CKJH "_s);
        QCOMPARE(mx::BaseSQL(u"select * from CKJH"_s), u"select * from CKJH"_s);
    }

    void safeNames()
    {
        QVERIFY(mx::isSafeFileName(u"财务2024"_s));
        // Path separators of either kind, '..', and empty or blank names are refused.
        for (const auto &bad : {u"../x"_s, u"a/b"_s, u""_s, u"  "_s, u"a\\b"_s, u".."_s})
            QVERIFY2(!mx::isSafeFileName(bad), qPrintable(bad));
    }

    void moneyArithmetic()
    {
        Money a, b;
        QVERIFY(Money::parse(u"0.1"_s, &a));
        QVERIFY(Money::parse(u"0.2"_s, &b));
        // 0.1 + 0.2 is exactly 0.3000 in four-decimal units, which doubles cannot give.
        QCOMPARE((a + b).toString(4), u"0.3000"_s);
        QVERIFY(!Money::parse(u"12a"_s, &a));
        QVERIFY(!Money::parse(u""_s, &a));
        QVERIFY(Money::parse(u"-1,234.56785"_s, &a));
        // Grouping commas are accepted. -1234.56785 becomes -1234.5679, so the tie at the fifth
        // decimal rounds away from zero, where ties-to-even would keep 5678.
        QCOMPARE(a.toString(4), u"-1234.5679"_s);
        // 10 at 2.00 and 10 at 4.00: cost price 3.00
        QCOMPARE((Money::fromInt(60) / Money::fromInt(20)).toString(2), u"3.00"_s);
        // Division by zero yields zero rather than failing.
        QCOMPARE(Money::fromInt(1) / Money::fromInt(0), Money());
        // ties to even at the fourth decimal: 0.00005 -> 0.0000, 0.00015 -> 0.0002
        QCOMPARE(Money::fromUnits(1).divideBankers(Money::fromInt(2)).units(), 0);
        QCOMPARE(Money::fromUnits(3).divideBankers(Money::fromInt(2)).units(), 2);
        // The double 2.675 lies just below 2.675, yet the expected text is 2.68, not the 2.67 its
        // exact value would round to.
        QCOMPARE(Money::fromDouble(2.675).toString(2), u"2.68"_s);
        // 1.5 × 3.3333 is 4.99995, a tie at the fifth decimal, expected as 5.0000.
        QCOMPARE((Money::fromDouble(1.5) * Money::fromDouble(3.3333)).toString(4), u"5.0000"_s);
        QCOMPARE(Money::fromVariant(QVariant(u"12.3400"_s)).toString(2), u"12.34"_s);
        // A null variant reads as zero.
        QCOMPARE(Money::fromVariant(QVariant()).units(), 0);
        QCOMPARE(Money::fromInt(5).format(u"0."_s), u"5"_s);
        // 5.125 to two decimals gives 5.13, so format rounds this tie up, not to even.
        QCOMPARE(Money::fromDouble(5.125).format(u"0.00"_s), u"5.13"_s);
        QCOMPARE(mx::decimalsOfFormat(u"0.0000"_s), 4);
        QCOMPARE(Money::fromDouble(12.5).toPlainString(), u"12.5"_s);
        QCOMPARE(Money::fromInt(-3).toPlainString(), u"-3"_s);
        // One unit is 0.0001. toPlainString drops trailing zeros but keeps all four places when
        // they are needed.
        QCOMPARE(Money::fromUnits(1).toPlainString(), u"0.0001"_s);
        QCOMPARE(Money().toPlainString(), u"0"_s);
    }

    void iniFileKeepsOrderAndIgnoresCase()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u"/SysSet.ini"_s;
        mx::IniFile ini(path);
        // Zeta is written before Alpha to show that keys() keeps the written order, not the
        // alphabetical one.
        ini.writeString(u"SysSet"_s, u"Zeta"_s, u"1"_s);
        ini.writeString(u"SysSet"_s, u"Alpha"_s, u"中文"_s);
        ini.writeInteger(u"Servercfg"_s, u"ServerIP"_s, 7);
        QVERIFY(ini.save());
        mx::IniFile back(path);
        back.load();
        // Section and key names match regardless of case on reading.
        QCOMPARE(back.keys(u"sysset"_s), (QStringList{u"Zeta"_s, u"Alpha"_s}));
        QCOMPARE(back.readString(u"SYSSET"_s, u"alpha"_s), u"中文"_s);
        QCOMPARE(back.readInteger(u"servercfg"_s, u"ServerIp"_s, 0), 7);
        // A value that is not a number gives the default.
        QCOMPARE(back.readInteger(u"SysSet"_s, u"Alpha"_s, 42), 42); // not a number
        QCOMPARE(back.readString(u"Nope"_s, u"x"_s, u"def"_s), u"def"_s);
    }

    void garbledIniYieldsDefaults()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u"/SysSet.ini"_s;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Stray bytes, a key before any section, a key without a name and an unclosed header come
        // before the one proper [SysSet] section.
        f.write("\x01\x02garbage\n=novalue\nDBType=929\n[SysSet\nMultiDB=x\n[SysSet]\nDBType=929\n");
        f.close();
        mx::IniFile ini(path);
        ini.load();
        // Loading survives the garbled lines, and DBType reads 929, the value both DBType lines
        // carry.
        QCOMPARE(ini.readInteger(u"SysSet"_s, u"DBType"_s, 326), 929);
        // MultiDB holds x, no number, so the default comes back.
        QCOMPARE(ini.readInteger(u"SysSet"_s, u"MultiDB"_s, 326), 326);
    }

    void passwordHashes()
    {
        const QString h = mx::password::hash(u"secret"_s);
        QVERIFY(mx::password::isHash(h));
        // The hash does not hold the password in clear.
        QVERIFY(!h.contains(u"secret"_s));
        QVERIFY(mx::password::verify(u"secret"_s, h));
        QVERIFY(!mx::password::verify(u"Secret"_s, h));
        // Two hashes of one password differ, so each carries its own salt, and verify still
        // accepts the first.
        QVERIFY(mx::password::hash(u"secret"_s) != h); // salted
        bool legacy = false;
        // A stored value that is not a hash is compared as plain text, and the flag reports that
        // it was.
        QVERIFY(mx::password::verify(u"old"_s, u"old"_s, &legacy));
        QVERIFY(legacy);
        // An empty password hashes and verifies like any other.
        QVERIFY(mx::password::verify(QString(), mx::password::hash(QString())));
    }
};

QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
