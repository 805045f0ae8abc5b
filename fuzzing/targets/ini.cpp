// The profile reader: SysSet.ini and update.ini may be edited by hand or come from elsewhere.
#include "core/data/inifile.h"
#include "fuzzing/fuzzsupport.h"

using namespace Qt::StringLiterals;
using mx::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    mx::fuzz::ensureApp();
    const QByteArray raw = mx::fuzz::bytes(data, size);
    IniFile ini({});
    ini.loadBytes(raw);

    const QStringList sections = ini.sections();
    for (const QString &s : sections) {
        MX_FUZZ_CHECK(ini.hasSection(s), s);
        for (const QString &k : ini.keys(s)) {
            MX_FUZZ_CHECK(ini.hasKey(s, k), s + u'/' + k);
            ini.readInteger(s, k, 7);
        }
    }

    // Saved and read again, the profile holds the same values.
    const QString path = mx::fuzz::inputFile({}, u"ini"_s);
    IniFile saved(path);
    saved.loadBytes(raw);
    MX_FUZZ_CHECK(saved.save(), path);
    IniFile again(path);
    MX_FUZZ_CHECK(again.load(), path);
    MX_FUZZ_CHECK(again.sections() == sections, path);
    for (const QString &s : sections)
        for (const QString &k : ini.keys(s))
            MX_FUZZ_CHECK(again.readString(s, k) == ini.readString(s, k), s + u'/' + k);

    // Rewriting one value changes that value only; a new key and a new section read back.
    if (!sections.isEmpty()) {
        const QString s = sections.first();
        const QStringList keys = ini.keys(s);
        if (!keys.isEmpty()) {
            const QString k = keys.first();
            const QString v = ini.readString(s, k) + u"改"_s;
            again.writeString(s, k, v);
            MX_FUZZ_CHECK(again.readString(s, k) == v.trimmed(), s + u'/' + k);
            for (const QString &other : keys.mid(1))
                MX_FUZZ_CHECK(again.readString(s, other) == ini.readString(s, other), s + u'/' + other);
        }
        again.writeString(s, u"FuzzNewKey"_s, u"1"_s);
        MX_FUZZ_CHECK(again.readInteger(s, u"FuzzNewKey"_s, 0) == 1, s);
        again.removeKey(s, u"FuzzNewKey"_s);
        MX_FUZZ_CHECK(!again.hasKey(s, u"FuzzNewKey"_s), s);
    }
    again.writeString(u"FuzzNewSection"_s, u"Key"_s, u"值"_s);
    MX_FUZZ_CHECK(again.readString(u"FuzzNewSection"_s, u"Key"_s) == u"值"_s, QString());
    return 0;
}
