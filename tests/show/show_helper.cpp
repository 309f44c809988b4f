// A child process for the model suites.
//   show_helper model [--quit-after MS] [-key value ...]
//       builds the model from the preferences and the command line (as the program
//       does) and runs until MS have passed;
//   show_helper saveloop
//       saves the show over and over, changing it each time, until it is killed.
#include "ModelSupport.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);

    if (mode == u"model") {
        Preferences::setCommandLine(args);
        const int at = int(args.indexOf(QStringLiteral("--quit-after")));
        const int quitMs = at > 0 ? args.value(at + 1).toInt() : 6000;
        AppModel model(quietDiscovery());
        QTimer::singleShot(quitMs, &app, &QCoreApplication::quit);
        return app.exec();
    }

    if (mode == u"saveloop") {
        AppModel model(quietDiscovery());
        while (model.show()->scenes().size() < 200)
            model.show()->addScene();
        std::puts("saving");
        std::fflush(stdout);
        for (quint64 i = 0;; ++i) {
            QList<ShowScene> scenes = model.show()->scenes();
            scenes[qsizetype(i % quint64(scenes.size()))].name = QStringLiteral("Szene %1").arg(i);
            model.show()->setScenes(scenes); // saves
        }
    }
    std::fputs("usage: show_helper model|saveloop\n", stderr);
    return 2;
}
