#include "SwitcherSim.h"

void SwitcherSim::addOptions(QCommandLineParser &) {}
bool SwitcherSim::start(const QCommandLineParser &, QString *) { return true; }
QString SwitcherSim::listenAddress() const { return QStringLiteral("127.0.0.1:9910"); }
