#pragma once

#include "core/data/database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

struct pg_conn;
struct pg_result;

// Statements, parameters and values in the server edition's text form, written and read as
// the Qt driver writes and reads them, for the code that talks to libpq on the driver's
// connection (RowReader).
namespace mx::pg {

// The server's type identifiers the driver tells apart (the server's own catalogue values).
enum Oid : unsigned {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    RegprocOid = 24,
    XidOid = 28,
    CidOid = 29,
    Float4Oid = 700,
    Float8Oid = 701,
    AbstimeOid = 702,
    ReltimeOid = 703,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    NumericOid = 1700,
    OidOid = 2278,
};

// The QMetaType id the driver's record gives a column of the server's type.
int columnType(unsigned oid);

// A statement with its ":name" parameters as $1..$n in order of appearance. Each
// appearance is a parameter of its own, bound to the name's value: the server infers each
// one's type from its own place, as it does for the driver's statement.
struct NumberedSql {
    QByteArray sql;    // UTF-8
    QStringList names; // the name of each $n, with its ':'
};
NumberedSql numberParameters(const QString &sql);

// The refusal of a value holding a zero character: the server keeps none in a text, and
// libpq would end the value there, storing it cut short.
DbError zeroRefused(const QString &name);

// A statement with its ":name" parameters written in as literals escaped by libpq for the
// connection (NULL for a missing or null value), so that a statement run once goes to the
// server in one message and one round trip, not as PREPARE, EXECUTE and DEALLOCATE. Each
// literal is quoted and untyped: the server gives it the type its place asks for, as it
// infers a parameter's. `toSql` converts a value as the edition stores it. Throws DbError
// for a text holding a zero character (the server keeps none; libpq would cut it short).
QString withLiterals(pg_conn *conn, const QString &sql, const QVariantMap &params,
                     const std::function<QVariant(const QVariant &)> &toSql);

// A parameter as the text the server reads for it: what the driver writes into its
// statement for the same QVariant. Nothing for NULL (and a null text, date or byte array).
std::optional<QByteArray> parameterText(const QVariant &value);

// A non-NULL value of a column, as QSqlQuery::value gives it through the driver.
// precision is the driver's QSql::NumericalPrecisionPolicy.
QVariant value(const char *val, int len, unsigned oid, int precision);

// The error of a failed statement as the driver words it: the server's message and
// SQLSTATE, the driver's (translated) text.
DbError error(pg_conn *conn, const pg_result *result, const char *driverText);

} // namespace mx::pg
