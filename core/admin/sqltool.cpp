#include "core/admin/sqltool.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace mx::sqltool {

namespace {
const QString Busy = u"系统正忙。。。请稍后再试。"_s;

// A statement that would end or split the run's transaction (or, in query mode, open one
// the program knows nothing of).
bool controlsTransaction(const QString &statement)
{
    static const QRegularExpression re(u"^(BEGIN|COMMIT|ROLLBACK|END|START|SAVEPOINT|RELEASE|ABORT)\\b"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

// The statement without the ";"s that may close it; empty when a ";" stands inside. The
// server edition runs a text with several statements one after the other, so a second
// statement could escape the guard of the first ("SELECT 1; COMMIT; DELETE ...").
QString singleStatement(const QString &text)
{
    QString s = text.trimmed();
    while (s.endsWith(u';'))
        s = s.chopped(1).trimmed();
    return s.contains(u';') ? QString() : s;
}

// Why a statement is not run at all, or empty.
QString refusal(const QString &statement)
{
    if (singleStatement(statement).isEmpty())
        return u"每条命令只能包含一条SQL语句（语句中不能含有分号）。"_s;
    if (controlsTransaction(statement))
        return u"命令已在系统控制的事务中执行，不能含有事务控制语句。"_s;
    return {};
}
} // namespace

QStringList updateStatements(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split(u'\n')) {
        const QString s = line.trimmed();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

QString confirmText(int statements)
{
    return u"将在一个事务中执行 "_s + QString::number(statements)
           + u" 条更新命令，任何一条失败则全部不执行。更新后的数据不能自动恢复，是否继续？"_s;
}

Outcome runQuery(Database &db, const QString &sql, const std::function<void(RowReader &)> &consume)
{
    if (db.inTransaction())
        return Outcome::warning(Busy);
    if (const QString why = refusal(sql); !why.isEmpty())
        return Outcome::warning(u"查询失败："_s + why);
    const QString statement = singleStatement(sql);
    try {
        if (db.edition() == Edition::Access) {
            // The connection refuses every write while the flag is set, whatever the text.
            db.exec(u"PRAGMA query_only = ON"_s);
            struct Reset {
                Database &db;
                ~Reset()
                {
                    try {
                        db.exec(u"PRAGMA query_only = OFF"_s);
                    } catch (const DbError &) {
                    }
                }
            } reset{db};
            RowReader rows(db, statement);
            consume(rows);
        } else {
            // Never committed: a READ ONLY transaction that is rolled back afterwards.
            Transaction tx(db);
            db.exec(u"SET TRANSACTION READ ONLY"_s);
            RowReader rows(db, statement);
            consume(rows);
        }
    } catch (const DbError &e) {
        return Outcome::warning(u"查询失败："_s + e.message());
    }
    return {};
}

Outcome runUpdates(Database &db, const QStringList &statements)
{
    if (db.inTransaction())
        return Outcome::warning(Busy);
    // Every line is looked at before the first one runs.
    for (int i = 0; i < statements.size(); ++i)
        if (const QString why = refusal(statements[i]); !why.isEmpty())
            return Outcome::warning(u"更新失败：第 "_s + QString::number(i + 1) + u" 条命令："_s + why);
    int line = 0;
    try {
        Transaction tx(db);
        for (const QString &s : statements) {
            ++line;
            db.exec(singleStatement(s));
        }
        line = 0;
        tx.commit();
    } catch (const DbError &e) {
        if (line == 0)
            return Outcome::warning(u"更新失败："_s + e.message());
        return Outcome::warning(u"更新失败：第 "_s + QString::number(line) + u" 条命令："_s + e.message());
    }
    return Outcome::info(u"更新成功。"_s);
}

} // namespace mx::sqltool
