#include "Platform.h"

#include <QProcess>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

// No parent-death signal here: a child outlives a crash of this process. Its owner still
// ends it on every orderly exit.
void endWithThisProcess(QProcess &) {}

int datagramSocket()
{
    // Not atomic like SOCK_CLOEXEC (which not every system has): a program started by
    // another thread in between would inherit the socket, which only keeps it open longer.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd >= 0)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

} // namespace platform
