#pragma once

class QApplication;

namespace mx {

// The program's start-up: formats, settings, account set, data module, login, main window.
int runClient(int argc, char **argv);

// The process-wide look: title, Fusion style, the CJK font, Qt's own Chinese texts and
// the Chinese locale. Dates and times are always written "yyyy-MM-dd" and "hh:mm:ss" by
// the program's own helpers, whatever the locale says.
void applyLook(QApplication &app);

} // namespace mx
