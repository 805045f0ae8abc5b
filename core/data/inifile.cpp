/*
 * Keeps a profile file as raw byte lines and re-reads them on every query. parse turns one line
 * into a section header, a key=value pair or nothing; forEachKey walks the key lines of every
 * section with a given name, and the readers and writers build on firstKeyLine. load or loadBytes
 * fill m_lines and m_finalNewline, and save joins them back with '\n', so unchanged lines are
 * written as they were read. Edits touch memory only until save; writeValue does load, edit and
 * save in one call.
 */
#include "core/data/inifile.h"

#include <QFile>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace mx {

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const
{
    return QFile::exists(m_path);
}

bool IniFile::load()
{
    m_lines.clear();
    m_finalNewline = true;
    QFile f(m_path);
    // A missing file counts as success with an empty profile, so the first save creates it.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray raw = f.readAll();
    // A read error returns false with the profile already cleared; writeValue then refuses to save
    // over the file.
    if (f.error() != QFileDevice::NoError)
        return false;
    loadBytes(raw);
    return true;
}

void IniFile::loadBytes(const QByteArray &raw)
{
    m_lines.clear();
    m_finalNewline = true;
    if (raw.isEmpty())
        return;
    const QList<QByteArray> lines = raw.split('\n');
    m_lines.assign(lines.cbegin(), lines.cend());
    // "a\nb\n" splits into a, b and an empty last piece that is only the final newline.
    m_finalNewline = raw.endsWith('\n');
    if (m_finalNewline)
        m_lines.pop_back();
}

bool IniFile::save(QString *error) const
{
    QByteArray out;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i];
        // '\n' goes between lines, and after the last one only when the loaded file ended with
        // one: lines {a, b} without a final newline give "a\nb". A '\r' stays inside each line, so
        // CRLF files come back unchanged.
        if (i + 1 < m_lines.size() || m_finalNewline)
            out += '\n';
    }
    QSaveFile f(m_path);
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

IniFile::Parsed IniFile::parse(const QByteArray &raw)
{
    QString line = QString::fromUtf8(raw);
    if (line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
    // Trimming also drops the '\r' that line splitting leaves in the line.
    line = line.trimmed();
    Parsed p;
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
        return p;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
        p.kind = Kind::Section;
        p.name = line.mid(1, line.size() - 2).trimmed();
        return p;
    }
    const int eq = line.indexOf(u'=');
    // A line with no '=', or with '=' first (an empty key), stays Other and every reader skips it.
    if (eq <= 0)
        return p;
    p.kind = Kind::Key;
    p.name = line.left(eq).trimmed();
    p.value = line.mid(eq + 1).trimmed();
    return p;
}

template <typename F>
void IniFile::forEachKey(const QString &section, F f) const
{
    bool inside = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Parsed p = parse(m_lines[i]);
        // Each header decides the flag again, so keys under several headers with this name in any
        // case are all visited, and keys before the first header never are.
        if (p.kind == Kind::Section)
            inside = p.name.compare(section, Qt::CaseInsensitive) == 0;
        else if (p.kind == Kind::Key && inside && !f(int(i), p))
            return;
    }
}

int IniFile::firstKeyLine(const QString &section, const QString &key) const
{
    int found = -1;
    forEachKey(section, [&](int i, const Parsed &p) {
        if (p.name.compare(key, Qt::CaseInsensitive) != 0)
            return true;
        found = i;
        return false;
    });
    return found;
}

QByteArray IniFile::newLine(const QString &text) const
{
    // New lines follow the file's own line ends; a new file gets the Windows ones.
    bool crlf = m_lines.empty();
    for (const QByteArray &l : m_lines)
        if (l.endsWith('\r')) {
            crlf = true;
            break;
        }
    // Only the '\r' is added here; save supplies the '\n'.
    return text.toUtf8() + (crlf ? "\r" : "");
}

bool IniFile::hasSection(const QString &section) const
{
    return sections().contains(section, Qt::CaseInsensitive);
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return firstKeyLine(section, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int i = firstKeyLine(section, key);
    return i < 0 ? def : parse(m_lines[size_t(i)]).value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    if (!hasKey(section, key))
        return def;
    bool ok = false;
    // A value like "12abc" or an empty one fails toInt and gives def.
    const int v = readString(section, key).toInt(&ok);
    return ok ? v : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const int existing = firstKeyLine(section, key);
    if (existing >= 0) {
        // The key keeps the spelling the file gives it.
        m_lines[size_t(existing)] = newLine(parse(m_lines[size_t(existing)]).name + u'=' + value);
        return;
    }
    // After the last key of the first section of that name, or right after its header.
    int header = -1, insertAfter = -1;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Parsed p = parse(m_lines[i]);
        if (p.kind == Kind::Section) {
            // Searching stops at the next header after the first match, so a new key goes into the
            // first copy of the section even when a later copy exists.
            if (header >= 0)
                break;
            if (p.name.compare(section, Qt::CaseInsensitive) == 0)
                header = insertAfter = int(i);
        } else if (p.kind == Kind::Key && header >= 0) {
            insertAfter = int(i);
        }
    }
    const QByteArray line = newLine(key + u'=' + value);
    if (header < 0) {
        m_lines.push_back(newLine(u'[' + section + u']'));
        m_lines.push_back(line);
        // The added lines end the file, and it ends with a newline.
        m_finalNewline = true;
        return;
    }
    m_lines.insert(m_lines.begin() + insertAfter + 1, line);
    // The new line became the last one: for {[s], k=1}, insertAfter is 1 and the size becomes 3,
    // so the file now ends with a newline.
    if (size_t(insertAfter + 2) == m_lines.size())
        m_finalNewline = true;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    // The search starts over after each erase because the indexes shift; it ends when no copy is
    // left in any section of that name.
    for (int i = firstKeyLine(section, key); i >= 0; i = firstKeyLine(section, key))
        m_lines.erase(m_lines.begin() + i);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QByteArray &l : m_lines) {
        const Parsed p = parse(l);
        if (p.kind == Kind::Section && !out.contains(p.name, Qt::CaseInsensitive))
            out << p.name;
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    forEachKey(section, [&](int, const Parsed &p) {
        if (!out.contains(p.name, Qt::CaseInsensitive))
            out << p.name;
        return true;
    });
    return out;
}

bool IniFile::writeValue(const QString &path, const QString &section, const QString &key,
                         const QString &value)
{
    IniFile f(path);
    if (!f.load())
        return false;
    f.writeString(section, key, value);
    // The result of save is returned, but its error text is not asked for.
    return f.save();
}

} // namespace mx
