#pragma once

// One window per data folder. claim() takes the lock file orvella.lock in the folder and
// holds it for this object's life; a lock whose process is gone (crashed, killed with
// SIGKILL) is taken over at once, a running holder's lock never. The holder listens on a
// local socket named after the folder (a hash of its path, so every folder has its own)
// and brings the window handed to raiseOnRequest() to the front whenever a later start
// asks with askToRaise().

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWindow;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // False only when another running program holds the folder. When the lock cannot be
    // written at all (no permission), this start goes on without it and says so.
    bool claim();
    // Asks the holder to raise its window; false when it did not take the request.
    bool askToRaise() const;
    void raiseOnRequest(QWindow *window);

private:
    void raise();

    QString m_folder;
    QString m_serverName;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
    QPointer<QWindow> m_window;
    bool m_raisePending = false;
};
