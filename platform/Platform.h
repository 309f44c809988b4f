#pragma once

// The few calls that differ between operating systems. One implementation is built:
// linux/ on Linux, other/ elsewhere (plain POSIX, enough for macOS; the README says what
// a Windows build fills in).

class QProcess;

namespace platform {

// Ties `child`, before it is started, to this process: the child is ended when this
// process ends, even by a crash or a kill. Where the system offers no such tie, the
// child ends only with an orderly exit of its owner.
void endWithThisProcess(QProcess &child);

// An IPv4 datagram socket that started programs do not inherit; -1 when none can be made.
int datagramSocket();

} // namespace platform
