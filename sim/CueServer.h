#pragma once

#include <QCommandLineParser>
#include <QObject>
#include <QString>

// Stand-in for the cue server's HTTP interface (placeholder until it lands).
class CueServer : public QObject
{
    Q_OBJECT
public:
    static void addOptions(QCommandLineParser &parser);
    static bool enabled(const QCommandLineParser &parser);
    bool start(const QCommandLineParser &parser, QString *error);
    QString listenAddress() const;
};
