#include "client/shell/startup.h"

#include <QApplication>

namespace mx {

int runClient(int argc, char **argv)
{
    QApplication app(argc, argv);
    return 0;
}

} // namespace mx
