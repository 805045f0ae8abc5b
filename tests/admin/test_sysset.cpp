// The settings dialog on both editions: each page loads from and saves to its own store
// (ZlCompany or SysSet.ini), decimals as "0." plus zeros, garbled values clamped.
#include "client/admin/tfrmsysset.h"
#include "client/shell/tfrmmain.h"
#include "core/admin/systemsettings.h"
#include "core/data/inifile.h"
#include "core/data/settings.h"
#include "tests/support/recordingsink.h"
#include "tests/support/testaccountset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using mx::MessageKind;
using mx::test::RecordingSink;
using mx::test::TestAccountSet;

namespace {

// The file name is appended to appPath() directly, with no separator added here.
QString iniPath(TestAccountSet &set)
{
    return set.appPath() + u"SysSet.ini"_s;
}

// An unreadable or missing file yields an empty array, so it compares equal to an empty file; the
// company-page check compares whole byte arrays taken before and after a save.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Used before the dialog is built, so the dialog's load sees these values.
void setIni(TestAccountSet &set, const QString &section, const QString &key, const QString &value)
{
    mx::IniFile::writeValue(iniPath(set), section, key, value);
}

// Each call loads the file afresh, so it sees what the dialog just saved; the "<missing>" default
// tells an absent key apart from an empty value.
QString iniValue(TestAccountSet &set, const QString &section, const QString &key)
{
    mx::IniFile ini(iniPath(set));
    ini.load();
    return ini.readString(section, key, u"<missing>"_s);
}

// Read before and after a save to prove whether the dialog touched the company row.
QString companyName(TestAccountSet &set)
{
    return set.db().scalar(u"SELECT CompanyName FROM ZlCompany"_s).toString();
}

} // namespace

class TestSysSet : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a stored format with the digits shown: more than 8 zeros ("0." plus 12) is
    // clamped to 8, a value with no point gives 1, a garbled value gives 8, and a point at the end
    // gives 0 whatever stands before it.
    void decimals_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("two") << u"0.00"_s << 2;
        QTest::newRow("none") << u"0."_s << 0;
        QTest::newRow("four") << u"0.0000"_s << 4;
        QTest::newRow("too many") << u"0.000000000000"_s << 8;
        QTest::newRow("no point") << u"0"_s << 1;
        QTest::newRow("garbage") << u"乱码乱码乱码乱码乱码乱码"_s << 8;
        QTest::newRow("point last") << u"00000."_s << 0;
    }
    // Each data row is checked on its own against decimalsOf.
    void decimals()
    {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        QCOMPARE(mx::syssettings::decimalsOf(stored), shown);
    }

    // The inverse direction: "0." plus n zeros, so 0 keeps the bare point, and 12 is clamped to
    // the same 8 zeros as 8.
    void decimalFormats()
    {
        QCOMPARE(mx::syssettings::decimalFormat(0), u"0."_s);
        QCOMPARE(mx::syssettings::decimalFormat(2), u"0.00"_s);
        QCOMPARE(mx::syssettings::decimalFormat(8), u"0.00000000"_s);
        QCOMPARE(mx::syssettings::decimalFormat(12), u"0.00000000"_s);
    }

    // Missing CountSet shows 0, "0.0000" shows 4; choosing 0 stores "0." and only the
    // decimals page is written.
    void decimalsPage()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        RecordingSink sink;
        mx::ClientContext ctx{set.tdm(), set.params()};
        {
            // CountSet is removed so the dialog must fall back for it; PriceSet is left as the
            // account set has it.
            mx::IniFile ini(iniPath(set));
            ini.load();
            ini.removeKey(u"FloatSet"_s, u"CountSet"_s);
            ini.writeString(u"FloatSet"_s, u"MoneySet"_s, u"0.0000"_s);
            ini.save();
        }
        // With the company table empty, the final row count shows that saving the decimals page
        // inserts no company row.
        set.db().exec(u"DELETE FROM ZlCompany"_s);
        mx::TfrmSysSet dlg(ctx);
        auto *pages = dlg.findChild<QTabWidget *>(u"MainPage"_s);
        // The dialog opens on the company page, the first tab.
        QCOMPARE(pages->tabText(pages->currentIndex()), u"企业信息设置"_s);
        // Index 1 makes the decimals page the active one, and that page decides what btnSave
        // writes.
        pages->setCurrentIndex(1);
        auto *price = dlg.findChild<QComboBox *>(u"cbbPrice"_s);
        auto *count = dlg.findChild<QComboBox *>(u"cbbCnt"_s);
        auto *money = dlg.findChild<QComboBox *>(u"cbbMoney"_s);
        // Not editable, so only listed digit counts can be picked; index 0 is "0".
        QVERIFY(!price->isEditable());
        QCOMPARE(count->currentText(), u"0"_s);
        QCOMPARE(money->currentText(), u"4"_s);
        QCOMPARE(price->currentText(), u"2"_s);
        price->setCurrentIndex(0);
        // A real mouse click, so the button's connection is exercised, not only the slot.
        QTest::mouseClick(dlg.findChild<QPushButton *>(u"btnSave"_s), Qt::LeftButton);
        QCOMPARE(sink.boxes.size(), 1);
        QCOMPARE(sink.boxes[0].kind, MessageKind::Info);
        QCOMPARE(sink.boxes[0].caption, u"友情提示"_s);
        // the open windows keep their formats: the box says when the new ones hold
        QCOMPARE(sink.boxes[0].text, u"保存成功，重新启动程序后生效。"_s);
        // PriceSet goes from 2 to 0 digits and is stored as decimalFormat(0).
        QCOMPARE(iniValue(set, u"FloatSet"_s, u"PriceSet"_s), u"0."_s);
        // CountSet was never touched, yet it is written because it showed 0: the whole page is
        // saved, not only the changed combo.
        QCOMPARE(iniValue(set, u"FloatSet"_s, u"CountSet"_s), u"0."_s);
        QCOMPARE(iniValue(set, u"FloatSet"_s, u"MoneySet"_s), u"0.0000"_s);
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlCompany"_s).toInt(), 0);
    }

    // Saving the switches leaves the company row alone; saving the company leaves the file.
    void onlyTheActivePageIsSaved()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        RecordingSink sink;
        mx::ClientContext ctx{set.tdm(), set.params()};
        const QString before = companyName(set);
        // StartWarning is preset to 7, which the dialog reads as checked; after saving it comes
        // back as "1".
        setIni(set, u"SysSet"_s, u"IfZeroStock"_s, u"1"_s);
        setIni(set, u"SysSet"_s, u"StartWarning"_s, u"7"_s);
        mx::TfrmSysSet dlg(ctx);
        // A name edited on the company page must not be stored while another page is active.
        dlg.findChild<QLineEdit *>(u"edtName"_s)->setText(u"不该保存的名称"_s);
        auto *pages = dlg.findChild<QTabWidget *>(u"MainPage"_s);
        // Index 2 is the switches page.
        pages->setCurrentIndex(2);
        QVERIFY(dlg.findChild<QCheckBox *>(u"btnZero"_s)->isChecked());
        // The stock blocks are offered: the audit enforces them.
        QVERIFY(!dlg.findChild<QCheckBox *>(u"btnZero"_s)->isHidden());
        QVERIFY(!dlg.findChild<QCheckBox *>(u"btnIfOut"_s)->isHidden());
        QVERIFY(!dlg.findChild<QCheckBox *>(u"btnIfOut"_s)->isChecked());
        QVERIFY(dlg.findChild<QCheckBox *>(u"btnWarning"_s)->isChecked());
        dlg.findChild<QCheckBox *>(u"btnAutoBackup"_s)->setChecked(true);
        dlg.findChild<QCheckBox *>(u"btnIfOut"_s)->setChecked(true);
        // btnSaveClick is called directly; decimalsPage already covers the click path.
        dlg.btnSaveClick();
        // Without a start-only switch changed, the message has no restart note.
        QCOMPARE(sink.lastText(), u"保存成功"_s);
        QCOMPARE(iniValue(set, u"SysSet"_s, u"AutoBackup"_s), u"1"_s);
        QCOMPARE(iniValue(set, u"SysSet"_s, u"IfZeroStock"_s), u"1"_s);
        QCOMPARE(iniValue(set, u"SysSet"_s, u"NoOutStock"_s), u"1"_s);
        QCOMPARE(iniValue(set, u"SysSet"_s, u"StartWarning"_s), u"1"_s);
        // ShowZero was never set here and is still written, as "0", because the whole page is
        // saved.
        QCOMPARE(iniValue(set, u"SysSet"_s, u"ShowZero"_s), u"0"_s);
        // what holds at once is in this program's parameters already
        QCOMPARE(set.params().NoOutStock, 1);
        QCOMPARE(set.params().AutoBackup, 1);
        QCOMPARE(companyName(set), before);
        // a switch that belongs to the start says so
        dlg.findChild<QCheckBox *>(u"btnUpUser"_s)->setChecked(!dlg.findChild<QCheckBox *>(u"btnUpUser"_s)->isChecked());
        dlg.btnSaveClick();
        QCOMPARE(sink.lastText(), u"保存成功，重新启动程序后生效。"_s);

        // Back on the company page the edit shows the stored name again, and saving it
        // changes the row and not the file.
        pages->setCurrentIndex(0);
        // The stored name is compared trimmed, as the edit shows it.
        QCOMPARE(dlg.findChild<QLineEdit *>(u"edtName"_s)->text(), before.trimmed());
        // Snapshot of the settings file to prove the company save leaves it byte-for-byte
        // unchanged.
        const QByteArray ini = fileBytes(iniPath(set));
        // The surrounding blanks are trimmed before storing, so the row reads "新公司".
        dlg.findChild<QLineEdit *>(u"edtName"_s)->setText(u"  新公司  "_s);
        dlg.findChild<QLineEdit *>(u"edtPhone"_s)->setText(u"010-1"_s);
        dlg.btnSaveClick();
        // The company page's message ends in a full stop, unlike the switches page's.
        QCOMPARE(sink.lastText(), u"保存成功。"_s);
        QCOMPARE(companyName(set), u"新公司"_s);
        QCOMPARE(set.db().scalar(u"SELECT CompanyPhone FROM ZlCompany"_s).toString(), u"010-1"_s);
        // Still one row: the save updates the existing row rather than adding one.
        QCOMPARE(set.db().scalar(u"SELECT COUNT(*) FROM ZlCompany"_s).toInt(), 1);
        QCOMPARE(fileBytes(iniPath(set)), ini);
    }

    // "大写金额格式" stands on the switches' page, is saved with them and takes effect
    // at once for printing; the every-digit form is the default.
    void capitalsFormOnTheSwitchesPage()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        RecordingSink sink;
        mx::ClientContext ctx{set.tdm(), set.params()};
        mx::TfrmSysSet dlg(ctx);
        // The capitals combo sits on the switches page, index 2.
        dlg.findChild<QTabWidget *>(u"MainPage"_s)->setCurrentIndex(2);
        auto *combo = dlg.findChild<QComboBox *>(u"cbbCapitals"_s);
        QVERIFY(combo);
        QVERIFY(!combo->isEditable());
        // Exactly two forms; a fresh account set selects index 0.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->currentText(), mx::capitalsFormName(mx::CapitalsForm::EveryDigit));
        combo->setCurrentIndex(1);
        dlg.btnSaveClick();
        QCOMPARE(sink.lastText(), u"保存成功"_s);
        // The form is stored by its index, so the second entry writes "1".
        QCOMPARE(iniValue(set, u"SysSet"_s, u"CapitalsForm"_s), u"1"_s);
        QCOMPARE(set.params().CapitalsForm, 1);
        // The next start reads it back; a garbled value falls back to the default.
        mx::SysParams p;
        mx::sysset::readInto(set.appPath(), p);
        QCOMPARE(p.CapitalsForm, 1);
        // 7 is outside 0..1, so readInto falls back to 0.
        setIni(set, u"SysSet"_s, u"CapitalsForm"_s, u"7"_s);
        mx::sysset::readInto(set.appPath(), p);
        QCOMPARE(p.CapitalsForm, 0);
        // set.params() still holds 1 here, yet the new dialog shows index 0, so the combo follows
        // the file's value with the same fallback.
        mx::TfrmSysSet again(ctx);
        again.findChild<QTabWidget *>(u"MainPage"_s)->setCurrentIndex(2);
        QCOMPARE(again.findChild<QComboBox *>(u"cbbCapitals"_s)->currentIndex(), 0);
    }

    void companyNameRequired()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        RecordingSink sink;
        mx::ClientContext ctx{set.tdm(), set.params()};
        const QString before = companyName(set);
        mx::TfrmSysSet dlg(ctx);
        // Shown so that the focus move back to edtName can be observed.
        dlg.show();
        // Blanks only count as an empty name; the company page is active by default, so this save
        // checks the name.
        dlg.findChild<QLineEdit *>(u"edtName"_s)->setText(u"   "_s);
        dlg.btnSaveClick();
        QCOMPARE(sink.boxes.size(), 1);
        QCOMPARE(sink.boxes[0].kind, MessageKind::Warning);
        QCOMPARE(sink.boxes[0].caption, u"系统警告"_s);
        QCOMPARE(sink.boxes[0].text, u"企业名称不能为空，这里将作为所有报表的标题信息打印。"_s);
        // After the warning the cursor is put back into the name edit.
        QCOMPARE(dlg.focusWidget(), dlg.findChild<QLineEdit *>(u"edtName"_s));
        QCOMPARE(companyName(set), before);
    }

    // The menu item opens the dialog instead of "打开窗体失败。".
    void menuOpensTheDialog()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        RecordingSink sink;
        mx::ClientContext ctx{set.tdm(), set.params()};
        set.params().CurUserCode = u"admin"_s;
        mx::TfrmMain main(ctx);
        QString title;
        // The zero-delay timer fires inside the modal dialog's event loop, because chooseMenuItem
        // blocks until the dialog closes; closing it here lets the call return.
        QTimer::singleShot(0, [&title] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                title = w->windowTitle();
                w->close();
            }
        });
        main.chooseMenuItem(u"mmSysSet"_s);
        QCOMPARE(title, u"系统设置"_s);
        // No box at all, so no failure message was shown.
        QVERIFY(sink.boxes.isEmpty());
    }

    void settingsByKey()
    {
        TestAccountSet set;
        MX_REQUIRE_ACCOUNT_SET(set);
        QString v;
        // The key is matched without regard to case, and 3 digits are stored in file form as
        // "0.000".
        QVERIFY(mx::syssettings::setSetting(set.db(), set.appPath(), u"countset"_s, u"3"_s).ok);
        QCOMPARE(iniValue(set, u"FloatSet"_s, u"CountSet"_s), u"0.000"_s);
        // Reading converts the stored format back to a digit count.
        QVERIFY(mx::syssettings::getSetting(set.db(), set.appPath(), u"CountSet"_s, &v).ok);
        QCOMPARE(v, u"3"_s);
        // 9 is above the 8-digit limit and is refused here, whereas decimalFormat would clamp it.
        QVERIFY(!mx::syssettings::setSetting(set.db(), set.appPath(), u"CountSet"_s, u"9"_s).ok);
        // 2 is refused for the AutoBackup switch.
        QVERIFY(!mx::syssettings::setSetting(set.db(), set.appPath(), u"AutoBackup"_s, u"2"_s).ok);
        // The setter refuses DBType; the check further down shows the file still holds the set's
        // edition.
        QVERIFY(!mx::syssettings::setSetting(set.db(), set.appPath(), u"DBType"_s, u"929"_s).ok);
        // The company row needs its name before anything else of it is saved.
        set.db().exec(u"DELETE FROM ZlCompany"_s);
        // With no company row, the fax is refused.
        QVERIFY(!mx::syssettings::setSetting(set.db(), set.appPath(), u"CompanyFax"_s, u"123"_s).ok);
        // Setting the name creates the row, after which the other company fields can be saved.
        QVERIFY(mx::syssettings::setSetting(set.db(), set.appPath(), u"CompanyName"_s, u"公司"_s).ok);
        // The value is trimmed before storing, so " 123 " reads back as "123".
        QVERIFY(mx::syssettings::setSetting(set.db(), set.appPath(), u"CompanyFax"_s, u" 123 "_s).ok);
        QVERIFY(mx::syssettings::getSetting(set.db(), set.appPath(), u"CompanyFax"_s, &v).ok);
        QCOMPARE(v, u"123"_s);
        QCOMPARE(iniValue(set, u"SysSet"_s, u"DBType"_s), QString::number(int(set.edition())));
        // The capitals form by its key or its caption, 0 or 1 only.
        QVERIFY(mx::syssettings::setSetting(set.db(), set.appPath(), u"大写金额格式"_s, u"1"_s).ok);
        QCOMPARE(iniValue(set, u"SysSet"_s, u"CapitalsForm"_s), u"1"_s);
        QVERIFY(mx::syssettings::getSetting(set.db(), set.appPath(), u"capitalsform"_s, &v).ok);
        QCOMPARE(v, u"1"_s);
        // A refused value comes back with its message in the Outcome, and the file keeps the
        // previous "1".
        const mx::Outcome bad = mx::syssettings::setSetting(set.db(), set.appPath(), u"CapitalsForm"_s, u"2"_s);
        QVERIFY(!bad.ok);
        QCOMPARE(bad.text, u"大写金额格式只能是 0（逐位书写）或 1（银行规范）。"_s);
        QCOMPARE(iniValue(set, u"SysSet"_s, u"CapitalsForm"_s), u"1"_s);
    }
};

// QTEST_MAIN builds the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestSysSet)
#include "test_sysset.moc"
