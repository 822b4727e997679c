// `sorvane --next` and the other command options, without the rest of the program: the
// command-line side of the remote commands as a process of its own.
#include "platform/RemoteCommands.h"

int main(int argc, char **argv)
{
    return sorvane::platform::runRemoteCommandLine(argc, argv).value_or(2);
}
