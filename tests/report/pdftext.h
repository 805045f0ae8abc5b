#pragma once

#include <QHash>
#include <QProcess>
#include <QString>

namespace mx::test {

// The text of a PDF as pdftotext reads it, one string per page. Qt writes the PDF's
// character map from the font's own table, where Noto CJK shares a glyph between an
// ideograph and a radical of lower code (页 and ⻚), so the radicals are read back as the
// ideographs they stand for.
inline QStringList pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    static const QHash<char16_t, char16_t> radicals{
        {u'⻚', u'页'}, {u'⻓', u'长'}, {u'⻔', u'门'}, {u'⻛', u'风'}, {u'⻋', u'车'}, {u'⻅', u'见'},
        {u'⻉', u'贝'}, {u'⻢', u'马'}, {u'⻥', u'鱼'}, {u'⻦', u'鸟'}, {u'⻘', u'青'}, {u'⻝', u'食'},
        {u'⻜', u'飞'}, {u'⻩', u'黄'}, {u'⻬', u'齐'}, {u'⻮', u'齿'}, {u'⻰', u'龙'}, {u'⻳', u'龟'},
        {u'⼾', u'户'}, {u'⺠', u'民'}, {u'⺟', u'母'}, {u'⻣', u'骨'}, {u'⺁', u'厂'}, {u'⻆', u'角'}, {u'⺮', u'竹'},
    };
    for (QChar &c : text) {
        const auto it = radicals.constFind(c.unicode());
        if (it != radicals.constEnd())
            c = QChar(*it);
    }
    return text.normalized(QString::NormalizationForm_KC).split(u'\f', Qt::SkipEmptyParts);
}

} // namespace mx::test
