#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace mx {

// A Windows-style profile file: sections and keys match without regard to case, the
// order in which keys were written is kept, and the file is UTF-8. QSettings would sort
// the keys and compare them case-sensitively on Linux.
//
// The file is kept as its lines: writing a key changes only that key's line (or adds
// one), and every other line (comments, lines before the first section, a second copy
// of a key, text in another encoding) is saved back byte for byte, as the profile
// functions do.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    bool exists() const;
    // Reads the file; a missing file gives an empty profile. Lines that are neither a
    // section, a key=value pair, a comment nor blank are skipped when reading, so a
    // garbled file yields whatever it still holds. False when the file exists but could
    // not be read (saving would then lose it).
    bool load();
    // Reads a profile held in memory, e.g. one whose bytes were checked before use.
    void loadBytes(const QByteArray &raw);
    bool save(QString *error = nullptr) const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The first occurrence of a key wins, as with the profile functions.
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // A value that is not an integer gives the default, as the profile functions do.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Sets a value in memory: the key's first line is rewritten; a new key goes after the
    // last key of its section, a new section at the end of the file.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    // Removes every line of the key in the section.
    void removeKey(const QString &section, const QString &key);
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // One key written straight to the file (load, set, save), as the profile API does.
    // Refuses to write when the existing file cannot be read.
    static bool writeValue(const QString &path, const QString &section, const QString &key,
                           const QString &value);

private:
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        QString name;  // section name or key
        QString value; // key's value
    };
    static Parsed parse(const QByteArray &raw);
    // Calls f(index, parsed) for every key line of the section(s) named `section`;
    // f returns false to stop.
    template <typename F>
    void forEachKey(const QString &section, F f) const;
    int firstKeyLine(const QString &section, const QString &key) const;
    QByteArray newLine(const QString &text) const;

    QString m_path;
    std::vector<QByteArray> m_lines; // without '\n'; a '\r' before it stays in the line
    bool m_finalNewline = true;
};

} // namespace mx
