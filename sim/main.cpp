// orvella-sim: plays a switcher (UDP control protocol) and, optionally, the cue
// server's HTTP interface, for tests, demos and rehearsals without hardware.
#include "CueServer.h"
#include "SwitcherSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Starts the switcher simulator and, when the options enable it, the cue server, then serves both
// from one Qt event loop. Both classes add their options to the same parser before it processes
// the command line, and each start() then reads its settings from that parser. If either start
// fails, the error goes to standard error and the program ends with exit code 2 before the loop
// runs.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvella-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Switcher simulator for Orvella: speaks the switcher's UDP control protocol\n"
                       "(default 127.0.0.1:9910) and can serve the cue server's HTTP interface\n"
                       "(default 127.0.0.1:8090). Prints one line \"switcher: <addr>:<port>\" (and\n"
                       "\"cues: <addr>:<port>\") to standard output once it is listening."));
    parser.addHelpOption();
    SwitcherSim::addOptions(parser);
    CueServer::addOptions(parser);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    QString error;
    SwitcherSim switcher;
    if (!switcher.start(parser, &error)) {
        err << "orvella-sim: " << error << Qt::endl;
        return 2;
    }
    // Qt::endl also flushes, so a parent that reads this through a pipe learns the bound port at
    // once, even when it asked for port 0.
    out << "switcher: " << switcher.listenAddress() << Qt::endl;

    CueServer cues;
    if (CueServer::enabled(parser)) {
        if (!cues.start(parser, &error)) {
            err << "orvella-sim: " << error << Qt::endl;
            return 2;
        }
        out << "cues: " << cues.listenAddress() << Qt::endl;
    }
    return app.exec();
}
