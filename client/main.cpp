/*
 * Program entry: passes the command line to the client's startup routine and returns its exit
 * code.
 */
#include "client/shell/startup.h"

int main(int argc, char **argv)
{
    return mx::runClient(argc, argv);
}
