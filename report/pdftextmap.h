#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QFont;

// The text a PDF gives back when it is copied or searched. Qt writes each embedded font's
// ToUnicode map from the font's own character map, taking for every glyph the lowest code
// point that reaches it. A CJK font draws a radical and the ideograph it stands for with
// one glyph (⾦ U+2FA6 and 金, ⼤ and 大, ⻆ U+2EC6 and 角), and the radicals come first, so
// the printed 金额大写 read back as ⾦额⼤写. These functions put the ideographs back.
namespace mx::report {

// For each radical (U+2E80–U+2FDF) whose glyph in `font` (its Chinese face, as the text
// is drawn) is also an ideograph's, that ideograph (the lowest, as the text uses it).
QHash<char32_t, char32_t> sharedRadicals(const QFont &font);

// Rewrites every ToUnicode map of `pdf` (a whole file as Qt's PDF writer writes it) so
// that a glyph mapped to a radical in `radicals` maps to its ideograph instead; the
// objects after a rewritten one and the cross-reference table move with it. A file
// without such a map is left as it is. False, with the reason and `pdf` untouched, when
// the file is not laid out as expected.
bool fixPdfTextMaps(QByteArray &pdf, const QHash<char32_t, char32_t> &radicals, QString *error);

} // namespace mx::report
