#include "spreadsheet/compoundfile.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace mx::sheet {

namespace {

constexpr int SectorSize = 512;
constexpr qint64 MiniStreamCutoff = 4096;
constexpr int EntriesPerSector = SectorSize / 4; // FAT entries per sector
constexpr int HeaderDifatEntries = 109;
constexpr int DifatEntriesPerSector = EntriesPerSector - 1; // the last one links the next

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

qint64 sectorsFor(qint64 bytes, int unit) { return (bytes + unit - 1) / unit; }

// One 128-byte directory entry.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start,
                          quint64 size, bool withClsid)
{
    QByteArray e(128, '\0');
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i)
        put16(e, 2 * i, n.at(i).unicode());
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
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(h, 76 + 4 * i, i < fatLocations.size() ? fatLocations.at(i) : FreeSect);
    return h;
}

bool writeAll(QIODevice *out, const QByteArray &bytes, QString *error)
{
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
    if (totalSectors >= qint64(DifSect)) {
        if (error)
            *error = u"文件过大。"_s;
        return false;
    }

    QList<quint32> fatLocations;
    for (qint64 i = 0; i < fatSectors; ++i)
        fatLocations.append(quint32(firstFat + i));

    if (!writeAll(out, header(quint32(fatSectors), dirSector,
                              difatSectors ? firstDifat : EndOfChain, quint32(difatSectors), fatLocations),
                  error))
        return false;

    const qint64 start = out->pos();
    if (!writeStream(out))
        return false;
    if (out->pos() - start != streamSize) {
        if (error)
            *error = u"工作簿数据长度不符。"_s;
        return false;
    }
    const qint64 pad = streamSectors * SectorSize - streamSize;
    if (pad && !writeAll(out, QByteArray(pad, '\0'), error))
        return false;

    if (!writeAll(out, directorySector(streamName, EndOfChain, 0, 0, quint64(streamSize)), error))
        return false;

    QByteArray fat(fatSectors * SectorSize, '\xFF');
    for (qint64 s = 0; s < streamSectors; ++s)
        put32(fat, int(4 * s), s + 1 < streamSectors ? quint32(s + 1) : EndOfChain);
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
            put32(difat, int(4 * ((k / DifatEntriesPerSector) * EntriesPerSector + k % DifatEntriesPerSector)),
                  fatLocations.at(i));
        }
        for (qint64 d = 0; d < difatSectors; ++d)
            put32(difat, int(d * SectorSize + 4 * DifatEntriesPerSector),
                  d + 1 < difatSectors ? quint32(firstDifat + d + 1) : EndOfChain);
        if (!writeAll(out, difat, error))
            return false;
    }
    return true;
}

} // namespace mx::sheet
