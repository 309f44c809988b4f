#pragma once

// The as-run log ("Sendeprotokoll"): one line per settled fire (and one per change of
// the connection) in a daily CSV file in
// the data folder, for spreadsheets set to German (";" between fields, UTF-8 with a byte
// order mark, a header line). The lines are formatted and written on a thread of their
// own, so a slow or full disk never holds up a fire; a line that cannot be written is
// kept and tried again with the next one, and the trouble is said once in `error` until
// a write works again. Main thread only, apart from its own writer thread.

#include "FireRecord.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

class AsRunLog : public QObject
{
    Q_OBJECT
    // German, for the window's banner while lines cannot be written; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit AsRunLog(const QString &folder, QObject *parent = nullptr);
    // Waits until every line handed over so far has been tried.
    ~AsRunLog() override;

    QString folder() const { return m_folder; }
    // "sendeprotokoll-YYYY-MM-DD.csv" in the folder.
    QString pathFor(const QDate &day) const;
    QString error() const { return m_error; }
    // Today's file when it exists, else the folder: for the desktop's handler.
    Q_INVOKABLE QUrl openUrl() const;

    // Hands the fire to the writer thread; returns at once.
    void append(const FireRecord &record);
    // A line for what happened to the connection ("Verbindung verloren", …).
    void appendEvent(const QDateTime &at, const QString &what, const QString &mixerName, const QString &mixerHost);
    // Returns once every line handed over so far has been tried (tests, shutdown).
    void flush();

    // The file's first line, without the line end.
    static QString header();
    // One record as a line of fields, without the line end.
    static QString line(const FireRecord &record);
    static QString eventLine(const QDateTime &at, const QString &what, const QString &mixerName,
                             const QString &mixerHost);
    // One text field: quoted when it holds ";", a quote or a line break, and with a
    // leading "'" when a spreadsheet would take it for a formula.
    static QString field(const QString &text);

signals:
    void errorChanged();

private:
    friend class AsRunWriter;
    void setErrorFromWriter(const QString &error);

    QString m_folder;
    QString m_error;
    QThread m_thread;
    QObject *m_writer = nullptr; // lives on m_thread
};
