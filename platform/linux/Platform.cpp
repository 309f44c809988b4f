#include "Platform.h"

#include <QProcess>

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

void endWithThisProcess(QProcess &child)
{
    const pid_t parent = ::getpid();
    child.setChildProcessModifier([parent] {
        // In the child between fork and exec: async-signal-safe calls only.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have gone before the signal was armed.
        if (::getppid() != parent)
            ::_exit(0);
    });
}

int datagramSocket()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

} // namespace platform
