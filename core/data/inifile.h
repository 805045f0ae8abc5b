#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace mx {

// A Windows-style profile file: sections and keys match without regard to case, the
// order in which keys were written is kept, and the file is UTF-8. QSettings would sort
// the keys and compare them case-sensitively on Linux.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    bool exists() const;
    // Reads the file; a missing file gives an empty profile. Lines that are neither a
    // section, a key=value pair, a comment nor blank are skipped, so a garbled file
    // yields whatever it still holds.
    void load();
    // Reads a profile held in memory, e.g. one whose bytes were checked before use.
    void loadBytes(const QByteArray &raw);
    bool save(QString *error = nullptr) const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // A value that is not an integer gives the default, as the profile functions do.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Sets a value in memory; the section and key are appended when new.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void removeKey(const QString &section, const QString &key);
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // One key written straight to the file (load, set, save), as the profile API does.
    static bool writeValue(const QString &path, const QString &section, const QString &key,
                           const QString &value);

private:
    struct Entry { QString key; QString value; };
    struct Section { QString name; std::vector<Entry> entries; };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QString m_path;
    std::vector<Section> m_sections;
};

} // namespace mx
