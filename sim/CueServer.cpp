#include "CueServer.h"

void CueServer::addOptions(QCommandLineParser &) {}
bool CueServer::enabled(const QCommandLineParser &) { return false; }
bool CueServer::start(const QCommandLineParser &, QString *) { return false; }
QString CueServer::listenAddress() const { return {}; }
