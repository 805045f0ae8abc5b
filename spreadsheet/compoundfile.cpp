/*
 * Writes and reads the compound file container of .xls workbooks. writeCompoundFile lays out one
 * stream of at least 4096 bytes in version 3 with 512-byte sectors: the header, the stream's
 * sectors, one directory sector, then the FAT and any DIFAT sectors. It solves for the FAT and
 * DIFAT counts together, because those sectors must also map themselves. readCompoundStream loads
 * a whole file of up to 512 MB and rebuilds the FAT from the header and the DIFAT chain. It then
 * walks the directory and returns one named stream from the regular sectors or from the mini
 * stream, checking every sector number against the file so damaged input ends in an error text.
 */
#include "spreadsheet/compoundfile.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

constexpr int SectorSize = 512;
// A stream below this size would have to live in the mini stream, which the writer never builds,
// so shorter streams are refused.
constexpr qint64 MiniStreamCutoff = 4096;
constexpr int EntriesPerSector = SectorSize / 4; // FAT entries per sector
constexpr int HeaderDifatEntries = 109;
// That gives 127 FAT locations per DIFAT sector, because the last 4 bytes chain to the next DIFAT
// sector.
constexpr int DifatEntriesPerSector = EntriesPerSector - 1; // the last one links the next

// Reserved FAT values that mark DIFAT sectors, FAT sectors, the end of a chain and free sectors;
// NoStream marks an absent directory link.
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 NoStream = 0xFFFFFFFF;

// The class id Excel gives the root storage of a workbook.
constexpr unsigned char WorkbookClsid[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

void put16(QByteArray &b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// Rounds up: 4097 bytes in 512-byte sectors need 9 sectors.
qint64 sectorsFor(qint64 bytes, int unit) { return (bytes + unit - 1) / unit; }

// One 128-byte directory entry.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start,
                          quint64 size, bool withClsid)
{
    QByteArray e(128, '\0');
    // The 64-byte name field holds at most 31 UTF-16 units plus a terminating zero.
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i)
        put16(e, 2 * i, n.at(i).unicode());
    // The length is in bytes and counts the terminator: "Root Entry" is 10 characters, so it is 22
    // bytes.
    put16(e, 64, n.isEmpty() ? 0 : quint16(2 * (n.size() + 1)));
    e[66] = char(type);
    e[67] = 1; // black: a tree of one node per level is a valid red-black tree
    put32(e, 68, NoStream); // left sibling
    put32(e, 72, NoStream); // right sibling
    put32(e, 76, child);
    if (withClsid)
        memcpy(e.data() + 80, WorkbookClsid, 16);
    put32(e, 116, start);
    put32(e, 120, quint32(size)); // version 3: the high half of the size stays zero
    return e;
}

QByteArray directorySector(const QString &streamName, quint32 rootStart, quint64 rootSize,
                           quint32 streamStart, quint64 streamSize)
{
    QByteArray dir;
    // The root storage's only child is entry 1, the stream.
    dir += directoryEntry(u"Root Entry"_s, 5, 1, rootStart, rootSize, true);
    dir += directoryEntry(streamName, 2, NoStream, streamStart, streamSize, false);
    // Two unused entries fill the sector.
    for (int i = 0; i < 2; ++i)
        dir += directoryEntry(QString(), 0, NoStream, 0, 0, false);
    return dir;
}

QByteArray header(quint32 fatSectors, quint32 firstDirSector, quint32 firstDifat,
                  quint32 difatSectors, const QList<quint32> &fatLocations)
{
    QByteArray h(SectorSize, '\0');
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    memcpy(h.data(), signature, 8);
    put16(h, 24, 0x003E); // minor version
    put16(h, 26, 0x0003); // major version 3
    put16(h, 28, 0xFFFE); // little-endian
    put16(h, 30, 9);      // 2^9 = 512-byte sectors
    put16(h, 32, 6);      // 2^6 = 64-byte mini sectors
    put32(h, 40, 0);      // directory sectors: always 0 in version 3
    put32(h, 44, fatSectors);
    put32(h, 48, firstDirSector);
    put32(h, 52, 0); // transactions unused
    put32(h, 56, quint32(MiniStreamCutoff));
    put32(h, 60, EndOfChain); // no mini FAT
    put32(h, 64, 0);
    put32(h, 68, firstDifat);
    put32(h, 72, difatSectors);
    // The header holds the first 109 FAT sector numbers; unused places are marked free.
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(h, 76 + 4 * i, i < fatLocations.size() ? fatLocations.at(i) : FreeSect);
    return h;
}

bool writeAll(QIODevice *out, const QByteArray &bytes, QString *error)
{
    // A short write counts as a failure.
    if (out->write(bytes) == bytes.size())
        return true;
    if (error)
        *error = out->errorString();
    return false;
}

} // namespace

bool writeCompoundFile(QIODevice *out, const QString &streamName, qint64 streamSize,
                       const std::function<bool(QIODevice *)> &writeStream, QString *error)
{
    if (streamSize < MiniStreamCutoff) {
        if (error)
            *error = u"工作簿数据过短。"_s;
        return false;
    }
    // Layout: the stream in sectors 0..S-1, then one directory sector, then the FAT sectors,
    // then the DIFAT sectors (needed once the FAT outgrows the 109 places in the header).
    const qint64 streamSectors = sectorsFor(streamSize, SectorSize);
    qint64 fatSectors = 0, difatSectors = 0;
    // Adding FAT or DIFAT sectors raises the total, which can need more FAT, so the loop repeats
    // until the counts stop changing. Example: 4096 bytes is 8 stream sectors; a total of 9 needs
    // 1 FAT sector, a total of 10 still needs 1, and the loop stops.
    for (;;) {
        const qint64 total = streamSectors + 1 + fatSectors + difatSectors;
        const qint64 needFat = sectorsFor(total, EntriesPerSector);
        const qint64 needDifat =
            needFat > HeaderDifatEntries ? sectorsFor(needFat - HeaderDifatEntries, DifatEntriesPerSector) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 dirSector = quint32(streamSectors);
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = quint32(firstFat + fatSectors);
    const qint64 totalSectors = streamSectors + 1 + fatSectors + difatSectors;
    // Sector numbers from DifSect up are reserved markers, so every real sector must be numbered
    // below them.
    if (totalSectors >= qint64(DifSect)) {
        if (error)
            *error = u"文件过大。"_s;
        return false;
    }

    QList<quint32> fatLocations;
    for (qint64 i = 0; i < fatSectors; ++i)
        fatLocations.append(quint32(firstFat + i));

    // The header goes first, so sector 0, the stream's start, begins right after its 512 bytes.
    if (!writeAll(out, header(quint32(fatSectors), dirSector,
                              difatSectors ? firstDifat : EndOfChain, quint32(difatSectors), fatLocations),
                  error))
        return false;

    // The stream's size is measured by the change in position. It must equal streamSize exactly,
    // because the header and the FAT were computed from it.
    const qint64 start = out->pos();
    if (!writeStream(out))
        return false;
    if (out->pos() - start != streamSize) {
        if (error)
            *error = u"工作簿数据长度不符。"_s;
        return false;
    }
    // Padding to a whole sector makes the directory land on dirSector.
    const qint64 pad = streamSectors * SectorSize - streamSize;
    if (pad && !writeAll(out, QByteArray(pad, '\0'), error))
        return false;

    // The root gets EndOfChain and size 0 because the file has no mini stream.
    if (!writeAll(out, directorySector(streamName, EndOfChain, 0, 0, quint64(streamSize)), error))
        return false;

    // Filling with 0xFF leaves every entry not set below as FreeSect.
    QByteArray fat(fatSectors * SectorSize, '\xFF');
    // The stream's chain runs through consecutive sectors: 0 → 1 → … → S-1 → EndOfChain.
    for (qint64 s = 0; s < streamSectors; ++s)
        put32(fat, int(4 * s), s + 1 < streamSectors ? quint32(s + 1) : EndOfChain);
    // The directory is a single sector, so its chain ends at once.
    put32(fat, int(4 * dirSector), EndOfChain);
    for (qint64 i = 0; i < fatSectors; ++i)
        put32(fat, int(4 * (firstFat + i)), FatSect);
    for (qint64 i = 0; i < difatSectors; ++i)
        put32(fat, int(4 * (firstDifat + i)), DifSect);
    if (!writeAll(out, fat, error))
        return false;

    if (difatSectors) {
        QByteArray difat(difatSectors * SectorSize, '\xFF');
        for (qint64 i = HeaderDifatEntries; i < fatSectors; ++i) {
            const qint64 k = i - HeaderDifatEntries;
            // FAT location k goes into DIFAT sector k/127 at slot k%127, skipping each sector's
            // last slot. For example, k = 127 lands at slot 0 of the second DIFAT sector, entry
            // 128 of the buffer.
            put32(difat, int(4 * ((k / DifatEntriesPerSector) * EntriesPerSector + k % DifatEntriesPerSector)),
                  fatLocations.at(i));
        }
        // Each DIFAT sector's last slot links the next DIFAT sector; the last one ends the chain.
        for (qint64 d = 0; d < difatSectors; ++d)
            put32(difat, int(d * SectorSize + 4 * DifatEntriesPerSector),
                  d + 1 < difatSectors ? quint32(firstDifat + d + 1) : EndOfChain);
        if (!writeAll(out, difat, error))
            return false;
    }
    return true;
}

namespace {

// The whole file is read into memory, so its size is bounded first.
constexpr qint64 MaxCompoundBytes = 512ll * 1024 * 1024;

quint32 get32(const QByteArray &b, qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 get16(const QByteArray &b, qint64 at) { return qFromLittleEndian<quint16>(b.constData() + at); }

QString damaged(const QString &detail)
{
    return u"文件不完整或已损坏（%1），无法读取。"_s.arg(detail);
}

// Follows a chain of sectors through a table of next-sector numbers; every sector once at
// most, every number inside the table.
bool chain(const QList<quint32> &table, quint32 start, QList<quint32> *out, QString *error)
{
    out->clear();
    quint32 s = start;
    while (s != EndOfChain) {
        // A chain longer than the table must revisit a sector, so this also stops loops. A number
        // outside the table, including FreeSect, breaks the chain.
        if (s >= quint32(table.size()) || out->size() > table.size()) {
            if (error)
                *error = damaged(u"扇区链断开"_s);
            return false;
        }
        out->append(s);
        s = table.at(s);
    }
    return true;
}

} // namespace

bool readCompoundStream(const QString &path, const QString &name, QByteArray *stream, QStringList *names,
                        bool *missing, QString *error)
{
    stream->clear();
    names->clear();
    *missing = false;
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(u"文件“%1”无法打开：%2"_s.arg(path, f.errorString()));
    if (f.size() > MaxCompoundBytes)
        return fail(u"文件过大（超过 512 MB），无法读取。"_s);
    const QByteArray file = f.readAll();
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // 512 bytes is the smallest header.
    if (file.size() < 512 || !file.startsWith(QByteArrayView(signature, 8)))
        return fail(u"不是 Excel 97-2003 工作簿（.xls）文件。"_s);
    const quint16 shift = get16(file, 30);
    // Only 512- or 4096-byte sectors (shift 9 or 12) with 64-byte mini sectors are accepted.
    if ((shift != 9 && shift != 12) || get16(file, 32) != 6)
        return fail(damaged(u"文件头无效"_s));
    const qint64 sectorSize = qint64(1) << shift;
    // Counts the sectors after the header and includes a partial last one: a file of 1300 bytes
    // with 512-byte sectors has 2.
    const qint64 sectors = (file.size() - sectorSize + sectorSize - 1) / sectorSize;
    // Sector 0 begins one sector size in, so with 4096-byte sectors the header occupies a full
    // 4096 bytes.
    auto sectorAt = [&](quint32 s) { return sectorSize + qint64(s) * sectorSize; };
    auto readSector = [&](quint32 s, QByteArray *into) {
        const qint64 at = sectorAt(s);
        if (s >= sectors || at >= file.size())
            return false;
        QByteArray part = file.mid(at, sectorSize);
        part.resize(sectorSize, '\0'); // a last sector cut short reads as zeros, as other readers do
        into->append(part);
        return true;
    };

    // The sectors of the FAT: 109 in the header, the rest in the DIFAT chain.
    QList<quint32> fatSectors;
    const quint32 fatCount = get32(file, 44);
    // Only fatCount entries are taken, so unused header places are not read as FAT sectors.
    for (int i = 0; i < HeaderDifatEntries && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors.append(get32(file, 76 + 4 * i));
    quint32 difat = get32(file, 68);
    // The guard ends a circular DIFAT chain with an error. A DIFAT number at or past the sector
    // count, such as EndOfChain, ends the walk.
    for (qint64 guard = 0; quint32(fatSectors.size()) < fatCount && difat < sectors; ++guard) {
        if (guard > sectors)
            return fail(damaged(u"DIFAT 链循环"_s));
        QByteArray d;
        readSector(difat, &d);
        const int perSector = int(sectorSize / 4) - 1;
        for (int i = 0; i < perSector && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors.append(get32(d, 4 * i));
        difat = get32(d, 4 * perSector);
    }
    // A FAT that claims more sectors than the file has is refused as well.
    if (quint32(fatSectors.size()) < fatCount || fatCount > sectors)
        return fail(damaged(u"扇区分配表不完整"_s));
    QList<quint32> fat;
    {
        QByteArray bytes;
        for (quint32 s : fatSectors) {
            if (!readSector(s, &bytes))
                return fail(damaged(u"扇区分配表超出文件末尾"_s));
        }
        fat.reserve(bytes.size() / 4);
        for (qint64 i = 0; i + 4 <= bytes.size(); i += 4)
            fat.append(get32(bytes, i));
    }
    auto readChain = [&](quint32 start, QByteArray *out, QString *why) {
        QList<quint32> list;
        if (!chain(fat, start, &list, why))
            return false;
        for (quint32 s : list) {
            if (!readSector(s, out)) {
                if (why)
                    *why = damaged(u"数据超出文件末尾"_s);
                return false;
            }
        }
        return true;
    };

    QByteArray dir;
    QString why;
    if (!readChain(get32(file, 48), &dir, &why))
        return fail(why);
    struct Entry {
        QString name;
        quint8 type;
        quint32 start;
        quint64 size;
    };
    QList<Entry> entries;
    for (qint64 at = 0; at + 128 <= dir.size(); at += 128) {
        // The name length is capped at the field's 64 bytes. The loop stops before the terminator:
        // a length of 22 reads 10 characters.
        const int len = std::min<int>(get16(dir, at + 64), 64);
        QString n;
        for (int i = 0; i + 2 < len; i += 2)
            n += QChar(get16(dir, at + i));
        quint64 size = get32(dir, at + 120);
        // The high half of the size is read only for 4096-byte sectors; with 512-byte sectors it
        // is ignored.
        if (sectorSize == 4096)
            size |= quint64(get32(dir, at + 124)) << 32;
        entries.append({n, quint8(dir.at(at + 66)), get32(dir, at + 116), size});
    }
    // The first entry must be the root storage (type 5).
    if (entries.isEmpty() || entries.first().type != 5)
        return fail(damaged(u"目录无效"_s));
    const Entry *found = nullptr;
    for (const Entry &e : entries) {
        // Storages (type 1) and streams (type 2) are listed in names; only a stream can match, and
        // the first case-insensitive match wins.
        if (e.type == 1 || e.type == 2) {
            names->append(e.name);
            if (e.type == 2 && !found && e.name.compare(name, Qt::CaseInsensitive) == 0)
                found = &e;
        }
    }
    if (!found) {
        *missing = true;
        return fail(u"文件中没有“%1”数据流。"_s.arg(name));
    }
    // A declared size larger than the whole file cannot be real, so it is refused before any
    // sector is read.
    if (found->size > quint64(file.size()))
        return fail(damaged(u"数据流长度超出文件"_s));
    // The cutoff is taken from the file's header rather than assumed to be 4096.
    const quint32 cutoff = get32(file, 56);
    if (found->size >= cutoff) {
        if (!readChain(found->start, stream, &why))
            return fail(why);
    } else {
        // A small stream lives in the mini stream: 64-byte sectors inside the root's stream.
        QByteArray mini, miniFatBytes;
        // The root entry's chain holds the mini stream, and the mini FAT's chain starts at the
        // sector named at offset 60.
        if (!readChain(entries.first().start, &mini, &why) || !readChain(get32(file, 60), &miniFatBytes, &why))
            return fail(why);
        QList<quint32> miniFat;
        for (qint64 i = 0; i + 4 <= miniFatBytes.size(); i += 4)
            miniFat.append(get32(miniFatBytes, i));
        QList<quint32> list;
        if (!chain(miniFat, found->start, &list, &why))
            return fail(why);
        for (quint32 s : list) {
            // Each 64-byte mini sector must lie wholly inside the mini stream.
            if (qint64(s + 1) * 64 > mini.size())
                return fail(damaged(u"数据超出文件末尾"_s));
            stream->append(mini.constData() + qint64(s) * 64, 64);
        }
    }
    if (quint64(stream->size()) < found->size)
        return fail(damaged(u"数据流不完整"_s));
    // Chains fill whole sectors, so the stream is cut back to its declared size.
    stream->truncate(qsizetype(found->size));
    return true;
}

} // namespace mx::sheet
