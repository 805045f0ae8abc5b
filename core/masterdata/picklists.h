#pragma once

#include "core/data/database.h"
#include "core/data/outcome.h"

#include <QString>
#include <QStringList>

namespace mx::masterdata {

// The three small lists the goods dialog chooses colours, brands and specifications from
// (the dialog TfrmGroup with its kind 1, 2 or 3).
struct PickListKind {
    int type = 0;      // FTableType
    QString table;     // ZlSpColor
    QString field;     // SpColor
    QString caption;   // "商品颜色管理"
    QString addPrompt; // "新增商品颜色"
    QString modPrompt; // "输入新的商品颜色"
};

// The kind of a type number, nullptr for anything but 1, 2, 3.
const PickListKind *pickListKind(int type);

class PickListService {
public:
    PickListService(Database &db, const PickListKind &kind);
    const PickListKind &kind() const { return m_kind; }

    // The names in stored order. Throws DbError.
    QStringList names();
    // Adds the trimmed name; blank adds nothing. Refuses a name longer than the column.
    Outcome add(const QString &name);
    // Renames every row holding oldName to the trimmed new name; blank changes nothing.
    Outcome rename(const QString &oldName, const QString &newName);
    // Deletes the rows holding the name.
    Outcome remove(const QString &name);

private:
    Outcome tooLong(const QString &name) const;
    Database &m_db;
    const PickListKind &m_kind;
};

} // namespace mx::masterdata
