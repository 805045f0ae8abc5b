#pragma once

namespace mx {

// The program's start-up: formats, settings, account set, data module, login, main window.
int runClient(int argc, char **argv);

} // namespace mx
