/*
 * Reads and writes the settings dialog's values: decimals and switches go to SysSet.ini through
 * writeKeys, and the company row goes to ZlCompany inside a transaction. getSetting and setSetting
 * find which store holds a key by trying, in order, the decimal keys, the switches, the capitals
 * form and the company columns. Each setter reads the current group, changes one value and writes
 * the whole group back, so the other values of that group keep what was stored.
 */
#include "core/admin/systemsettings.h"

#include "core/data/inifile.h"
#include "core/data/settings.h"

using namespace Qt::StringLiterals;

namespace mx::syssettings {

namespace {

const QString FloatSet = u"FloatSet"_s;
const QString SysSet = u"SysSet"_s;
const QStringList DecimalKeys{u"PriceSet"_s, u"CountSet"_s, u"MoneySet"_s};
const QString Saved = u"保存成功"_s;

// The file is loaded before writing, so keys of other sections, and keys of this section not in
// `values`, keep their stored text; a failed save comes back as an error carrying the IniFile's
// message.
Outcome writeKeys(const QString &appPath, const QString &section, const QList<std::pair<QString, QString>> &values)
{
    IniFile ini(sysset::path(appPath));
    ini.load();
    for (const auto &[k, v] : values)
        ini.writeString(section, k, v);
    QString err;
    if (!ini.save(&err))
        return Outcome::error(u"保存失败，错误信息："_s + err);
    return Outcome::info(Saved);
}

// Matches ignoring letter case and gives -1 when absent; the key is not trimmed, so " PriceSet"
// matches nothing here.
int columnIndex(const QStringList &list, const QString &key)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The English key is matched trimmed and in any letter case, the caption trimmed but letter for
// letter.
bool isCapitalsKey(const QString &key)
{
    return key.trimmed().compare(CapitalsKey, Qt::CaseInsensitive) == 0 || key.trimmed() == CapitalsCaption;
}

} // namespace

// For example, 3 gives "0.000" and 0 gives "0.", the stored default for counts.
QString decimalFormat(int decimals)
{
    return u"0."_s + QString(qBound(0, decimals, 8), u'0');
}

int decimalsOf(const QString &format)
{
    const QString f = format.trimmed();
    // indexOf gives -1 when there is no dot, so the whole length counts: "0.00" gives 4 - 2 = 2,
    // "0." gives 2 - 2 = 0 and "123" gives 3 - 0 = 3.
    return qBound(0, int(f.size() - (f.indexOf(u'.') + 1)), 8);
}

Decimals readDecimals(const QString &appPath)
{
    IniFile ini(sysset::path(appPath));
    ini.load();
    return {decimalsOf(ini.readString(FloatSet, u"PriceSet"_s, u"0.00"_s)),
            decimalsOf(ini.readString(FloatSet, u"CountSet"_s, u"0."_s)),
            decimalsOf(ini.readString(FloatSet, u"MoneySet"_s, u"0.00"_s))};
}

Outcome saveDecimals(const QString &appPath, const Decimals &d)
{
    return writeKeys(appPath, FloatSet,
                     {{u"PriceSet"_s, decimalFormat(d.price)},
                      {u"CountSet"_s, decimalFormat(d.count)},
                      {u"MoneySet"_s, decimalFormat(d.money)}});
}

Switches readSwitches(const QString &appPath)
{
    IniFile ini(sysset::path(appPath));
    ini.load();
    Switches s{};
    for (int i = 0; i < SwitchKeys.size(); ++i)
        s[i] = ini.readInteger(SysSet, SwitchKeys[i], 0) != 0;
    return s;
}

CapitalsForm readCapitalsForm(const QString &appPath)
{
    IniFile ini(sysset::path(appPath));
    ini.load();
    const int v = ini.readInteger(SysSet, CapitalsKey, 0);
    // A stored value outside 0 to CapitalsFormCount - 1 falls back to the every-digit form rather
    // than being cast.
    return v >= 0 && v < CapitalsFormCount ? CapitalsForm(v) : CapitalsForm::EveryDigit;
}

Outcome saveSwitches(const QString &appPath, const Switches &s, std::optional<CapitalsForm> capitals)
{
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < SwitchKeys.size(); ++i)
        values.append({SwitchKeys[i], s[i] ? u"1"_s : u"0"_s});
    if (capitals)
        values.append({CapitalsKey, QString::number(int(*capitals))});
    return writeKeys(appPath, SysSet, values);
}

Company readCompany(Database &db)
{
    Company c;
    // Only the first row is read; when the table has none, every field stays an empty string.
    QSqlQuery q = db.exec(u"SELECT "_s + CompanyColumns.join(u", "_s) + u" FROM ZlCompany LIMIT 1"_s);
    if (Database::next(q))
        for (int i = 0; i < CompanyColumns.size(); ++i)
            c[i] = q.value(i).toString().trimmed();
    return c;
}

Outcome saveCompany(Database &db, const Company &c)
{
    // Checked before any database work, which also means setting another column of an empty table
    // is refused, because the row it would create has no name.
    if (c[0].trimmed().isEmpty())
        return Outcome::warning(u"企业名称不能为空，这里将作为所有报表的标题信息打印。"_s, u"edtName"_s);
    QVariantMap values;
    QStringList sets, params;
    for (int i = 0; i < CompanyColumns.size(); ++i) {
        // Parameters are named :p0 to :p8 by column position, and the same map serves both the
        // INSERT and the UPDATE text.
        const QString p = u":p"_s + QString::number(i);
        values.insert(p, c[i].trimmed());
        sets << CompanyColumns[i] + u" = "_s + p;
        params << p;
    }
    try {
        // The row count and the write share one transaction, which is committed only after the
        // write has succeeded.
        Transaction tx(db);
        // The table has one row; a fresh account set may have none yet.
        if (!db.scalar(u"SELECT COUNT(*) FROM ZlCompany"_s).toInt())
            db.exec(u"INSERT INTO ZlCompany ("_s + CompanyColumns.join(u", "_s) + u") VALUES ("_s + params.join(u", "_s)
                        + u')',
                    values);
        else
            db.exec(u"UPDATE ZlCompany SET "_s + sets.join(u", "_s), values);
        tx.commit();
    } catch (const DbError &e) {
        return Outcome::error(u"保存失败，错误信息："_s + e.message());
    }
    return Outcome::info(u"保存成功。"_s);
}

Outcome getSetting(Database &db, const QString &appPath, const QString &key, QString *value)
{
    // Index 0, 1 and 2 of DecimalKeys map to price, count and money.
    if (const int d = columnIndex(DecimalKeys, key); d >= 0) {
        const Decimals dec = readDecimals(appPath);
        *value = QString::number(d == 0 ? dec.price : d == 1 ? dec.count : dec.money);
    } else if (const int s = columnIndex(SwitchKeys, key); s >= 0) {
        *value = readSwitches(appPath)[s] ? u"1"_s : u"0"_s;
    } else if (isCapitalsKey(key)) {
        *value = QString::number(int(readCapitalsForm(appPath)));
    } else if (const int c = columnIndex(CompanyColumns, key); c >= 0) {
        // Only the company branch touches the database, so only it can throw DbError.
        try {
            *value = readCompany(db)[c];
        } catch (const DbError &e) {
            return Outcome::error(e.message());
        }
    } else {
        return Outcome::warning(u"未知的设置项："_s + key);
    }
    return {};
}

Outcome setSetting(Database &db, const QString &appPath, const QString &key, const QString &value)
{
    const QString v = value.trimmed();
    bool isNumber = false;
    // The value is parsed once for every branch; the company branch ignores the parse and stores
    // the trimmed text.
    const int n = v.toInt(&isNumber);
    if (const int d = columnIndex(DecimalKeys, key); d >= 0) {
        if (!isNumber || n < 0 || n > 8)
            return Outcome::warning(u"小数位数只能是 0 到 8。"_s);
        // The other two decimals are kept as read from the file, so only the named one changes.
        Decimals dec = readDecimals(appPath);
        (d == 0 ? dec.price : d == 1 ? dec.count : dec.money) = n;
        return saveDecimals(appPath, dec);
    }
    if (const int s = columnIndex(SwitchKeys, key); s >= 0) {
        if (!isNumber || (n != 0 && n != 1))
            return Outcome::warning(u"开关的值只能是 0 或 1。"_s);
        Switches sw = readSwitches(appPath);
        sw[s] = n == 1;
        // Called without a capitals form, so the stored CapitalsForm key is left as it was.
        return saveSwitches(appPath, sw);
    }
    if (isCapitalsKey(key)) {
        if (!isNumber || n < 0 || n >= CapitalsFormCount)
            return Outcome::warning(u"大写金额格式只能是 0（逐位书写）或 1（银行规范）。"_s);
        return writeKeys(appPath, SysSet, {{CapitalsKey, QString::number(n)}});
    }
    if (const int c = columnIndex(CompanyColumns, key); c >= 0) {
        try {
            Company co = readCompany(db);
            co[c] = v;
            return saveCompany(db, co);
        } catch (const DbError &e) {
            return Outcome::error(e.message());
        }
    }
    return Outcome::warning(u"未知的设置项："_s + key);
}

} // namespace mx::syssettings
