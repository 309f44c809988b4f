#pragma once

#include <QCommandLineParser>
#include <QObject>
#include <QString>

// The switcher side of the UDP control protocol (placeholder until the simulator lands).
class SwitcherSim : public QObject
{
    Q_OBJECT
public:
    static void addOptions(QCommandLineParser &parser);
    bool start(const QCommandLineParser &parser, QString *error);
    QString listenAddress() const; // "127.0.0.1:9910"
};
