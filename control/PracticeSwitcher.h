#pragma once

// The practice switcher: "Hilfe → Übungsmischer starten" runs orvella-sim (switcher and
// cue stand-in) on free loopback ports and connects the link and the cue client to it.
// The simulator ends with the program (also when it is killed) and as soon as the
// operator connects elsewhere or disconnects. The cue client follows it for this run
// only: the saved cue address is never overwritten, so even a crash leaves it intact.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class AppModel;
class ATEMConnection;
class RolavoClient;

class PracticeSwitcher : public QObject
{
    Q_OBJECT
    // The simulator is being started (until both addresses are known).
    Q_PROPERTY(bool starting READ starting NOTIFY stateChanged)
    // The simulator runs and the link is aimed at it.
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    // The switcher's address ("127.0.0.1:PORT") while active, else empty.
    Q_PROPERTY(QString switcherHost READ switcherHost NOTIFY stateChanged)
    // The mixer button's tooltip while active, else empty.
    Q_PROPERTY(QString description READ description NOTIFY stateChanged)
    // The mixer button's title while active and the link is connecting or connected to
    // it ("Übungsmischer" instead of the simulator's product name, which a real
    // switcher may share); empty otherwise.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // Asked before the start drops a link to another switcher; empty when nothing is
    // asked. Answered by confirmStart() or cancelStart().
    Q_PROPERTY(QString question READ question NOTIFY questionChanged)
    // Why the last start failed or the simulator stopped by itself, in German; empty
    // otherwise. Cleared by the next start or by dismissError().
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    static constexpr int startTimeoutMs = 5000;

    explicit PracticeSwitcher(AppModel *model, QObject *parent = nullptr);
    ~PracticeSwitcher() override;

    bool starting() const { return m_state == State::Starting; }
    bool active() const { return m_state == State::Active; }
    QString switcherHost() const { return active() ? m_switcherHost : QString(); }
    QString description() const;
    QString error() const { return m_error; }
    QString title() const;
    QString question() const { return m_question; }

    // What the operator calls it.
    static QString name();

    // Where orvella-sim is looked for, in order: beside the program, then the install
    // prefix's program folder. Tests point it elsewhere.
    static QStringList defaultSearchDirs();
    void setSearchDirs(const QStringList &dirs) { m_searchDirs = dirs; }
    // The simulator's path, or empty when none of the folders has it.
    QString findSimulator() const;
    // The simulator's process id while it runs, else 0.
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

    // Starts the simulator and connects to it; while it runs, connects to it again.
    Q_INVOKABLE void start();
    // Ends the simulator (if any) and restores the saved cue address.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void dismissError();
    // The menu's start: at once when the link is idle or already on the simulator,
    // else only after the question is answered.
    Q_INVOKABLE void requestStart();
    Q_INVOKABLE void confirmStart();
    Q_INVOKABLE void cancelStart();

signals:
    void stateChanged();
    void errorChanged();
    void titleChanged();
    void questionChanged();

private:
    enum class State { Off, Starting, Active };

    void readOutput();
    void processFinished();
    void processFailed(QProcess::ProcessError error);
    void startTimedOut();
    void linkMoved();
    void linkStopped();
    void becomeActive();
    void fail(const QString &text);
    void endProcess();
    void restoreCueHost();
    void setState(State state);
    void setError(const QString &text);
    void setQuestion(const QString &text);

    QPointer<AppModel> m_model;
    QPointer<ATEMConnection> m_atem;
    QPointer<RolavoClient> m_rolavo;
    QStringList m_searchDirs;
    QProcess *m_process = nullptr;
    QTimer m_startTimer;
    QByteArray m_pending; // a started, unfinished output line
    QString m_switcherHost;
    QString m_cueHost;
    QString m_savedCueHost; // the operator's cue address before practice
    bool m_cueHostTaken = false;
    State m_state = State::Off;
    QString m_error;
    QString m_question;
};
