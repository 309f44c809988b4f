#include "SelfTest.h"
#include "OrvellaApp.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QGuiApplication>

int main(int argc, char **argv)
{
    // The self-test is chosen before anything else exists, so it never needs a display.
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--selftest") == 0) {
            QCoreApplication app(argc, argv);
            SelfTest::run(QCoreApplication::arguments());
        }
    }
    QGuiApplication app(argc, argv);
    Preferences::setCommandLine(QCoreApplication::arguments());
    // The window's loop ends when the window closes; that is a normal end.
    return OrvellaApp::run(app) ? 0 : 1;
}
