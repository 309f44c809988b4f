// For tst_platform: starts `sleep` tied to this process (platform::endWithThisProcess),
// prints "child <pid>" and runs until it is killed.
#include "Platform.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QProcess child;
    platform::endWithThisProcess(child);
    child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!child.waitForStarted())
        return 2;
    std::printf("child %lld\n", static_cast<long long>(child.processId()));
    std::fflush(stdout);
    return app.exec();
}
