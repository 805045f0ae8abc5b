// The updater's Netupdate.ini: its signature is checked first, but the parser must hold
// even for a signed file that is malformed, and for the names it lists.
#include "updater/core/manifest.h"
#include "fuzzing/fuzzsupport.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace mx::update;

namespace {

// A name the updater accepts stays inside the application folder and off its protected files.
void checkAccepted(const QString &name)
{
    const QString app = u"/opt/mxstock"_s;
    const QString target = QDir::cleanPath(app + u'/' + name);
    MX_FUZZ_CHECK(target.startsWith(app + u'/'), name);
    const QString rel = target.mid(app.size() + 1);
    MX_FUZZ_CHECK(rel == name, name);
    const QString first = rel.section(u'/', 0, 0);
    for (const QString &f : {u"data"_s, u"UpdateTmp"_s, u"UpdateBakFile"_s})
        MX_FUZZ_CHECK(first.compare(f, Qt::CaseInsensitive) != 0, name);
    for (const QString &f : {u"SysSet.ini"_s, u"update.ini"_s})
        MX_FUZZ_CHECK(rel.compare(f, Qt::CaseInsensitive) != 0, name);
    for (const QChar c : name)
        MX_FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f, name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    mx::fuzz::ensureApp();
    const QByteArray raw = mx::fuzz::bytes(data, size);
    Manifest m;
    const mx::Outcome o = parseManifest(raw, &m);
    if (o) {
        MX_FUZZ_CHECK(m.version >= 0, QString::number(m.version));
        for (const ManifestFile &f : m.files) {
            MX_FUZZ_CHECK(refusedName(f.name).isEmpty(), f.name);
            checkAccepted(f.name);
            MX_FUZZ_CHECK(f.sha256.size() == 64, f.name);
            for (const char c : f.sha256)
                MX_FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'), f.name);
        }
    } else {
        MX_FUZZ_CHECK(!o.text.isEmpty(), QString());
    }

    // Each line as a file name and as a version text.
    for (const QByteArray &line : raw.split('\n')) {
        const QString name = QString::fromUtf8(line);
        if (refusedName(name).isEmpty())
            checkAccepted(name);
        int version = -1;
        if (parseVersion(name, &version)) {
            MX_FUZZ_CHECK(version >= 0, name);
            for (const QChar c : name)
                MX_FUZZ_CHECK(c >= u'0' && c <= u'9', name);
        }
    }
    // A signature check never passes for a made-up key and signature.
    MX_FUZZ_CHECK(!verifySignature(raw, raw.left(88), QString::fromLatin1(raw.right(44))), QString());
    return 0;
}
