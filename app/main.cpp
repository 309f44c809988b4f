#include "SelfTest.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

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
    QWindow window;
    window.setTitle(QStringLiteral("KALOMIR Orvella"));
    window.setMinimumSize(QSize(420, 300));
    window.show();
    return app.exec();
}
