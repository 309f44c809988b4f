/*
 * Runs the simulator as a child process, reads the two addresses it prints, and aims the switcher
 * link and the cue client at them. The state goes from Off to Starting when the process is
 * launched and to Active once both addresses are in. Every way back leads through stop(), which
 * ends the process, gives the cue address back and returns to Off; fail() does the same and then
 * leaves a text for the operator. While Active, signals from the link decide whether practice goes
 * on.
 */
#include "PracticeSwitcher.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "Platform.h"
#include "RolavoClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef ORVELLA_INSTALL_BINDIR
#define ORVELLA_INSTALL_BINDIR ""
#endif

namespace {

const QString simName = QStringLiteral("orvella-sim");
const QByteArray switcherLine = QByteArrayLiteral("switcher: ");
const QByteArray cuesLine = QByteArrayLiteral("cues: ");

} // namespace

PracticeSwitcher::PracticeSwitcher(AppModel *model, QObject *parent)
    : QObject(parent), m_model(model), m_searchDirs(defaultSearchDirs())
{
    if (model) {
        m_atem = model->atem();
        m_rolavo = model->rolavo();
    }
    if (m_atem) {
        connect(m_atem, &ATEMConnection::hostChanged, this, &PracticeSwitcher::linkMoved);
        connect(m_atem, &ATEMConnection::statusChanged, this, &PracticeSwitcher::linkStopped);
        connect(m_atem, &ATEMConnection::statusChanged, this, &PracticeSwitcher::titleChanged);
    }
    // The title depends on both the own state and the link's status, so either change announces
    // it.
    connect(this, &PracticeSwitcher::stateChanged, this, &PracticeSwitcher::titleChanged);
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(startTimeoutMs);
    connect(&m_startTimer, &QTimer::timeout, this, &PracticeSwitcher::startTimedOut);
}

PracticeSwitcher::~PracticeSwitcher()
{
    // Not stop(), which would emit stateChanged from an object being destroyed.
    endProcess();
}

QStringList PracticeSwitcher::defaultSearchDirs()
{
    QStringList dirs{QCoreApplication::applicationDirPath()};
    const QString installed = QStringLiteral(ORVELLA_INSTALL_BINDIR);
    if (!installed.isEmpty() && !dirs.contains(installed))
        dirs << installed;
    return dirs;
}

QString PracticeSwitcher::findSimulator() const
{
    for (const QString &dir : m_searchDirs) {
        const QFileInfo info(QDir(dir).filePath(simName));
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

QString PracticeSwitcher::description() const
{
    if (!active())
        return {};
    return QStringLiteral("Übungsmischer: orvella-sim auf %1 – ein simulierter Mischer zum Üben, "
                          "kein echtes Gerät")
        .arg(m_switcherHost);
}

QString PracticeSwitcher::name()
{
    return QStringLiteral("Übungsmischer");
}

QString PracticeSwitcher::title() const
{
    if (!active() || !m_atem)
        return {};
    switch (m_atem->statusKind()) {
    case ATEMConnection::Connected: return name();
    case ATEMConnection::Connecting: return QStringLiteral("Verbinde mit dem Übungsmischer …");
    default: return {}; // a failure speaks for itself
    }
}

void PracticeSwitcher::requestStart()
{
    // While Starting or Active there is nothing to ask: start() then ignores the request or
    // reconnects to the running simulator.
    if (m_state != State::Off || !m_atem || m_atem->statusKind() == ATEMConnection::Idle) {
        start();
        return;
    }
    // A failed link is asked about too: it keeps trying, and in a show it may be the
    // real switcher coming back.
    const QString other = m_atem->productName().isEmpty() ? m_atem->host() : m_atem->productName();
    setQuestion(QStringLiteral("Verbindung zu „%1“ trennen und den Übungsmischer starten?").arg(other));
}

void PracticeSwitcher::confirmStart()
{
    // Without an open question a confirmation does nothing, so a second one cannot start anything
    // by itself.
    if (m_question.isEmpty())
        return;
    setQuestion({});
    start();
}

void PracticeSwitcher::cancelStart()
{
    setQuestion({});
}

void PracticeSwitcher::start()
{
    if (m_state == State::Starting)
        return;
    // Reconnecting to the same address leaves the host equal to m_switcherHost, so linkMoved()
    // does not take it for a move elsewhere.
    if (m_state == State::Active) {
        if (m_atem)
            m_atem->connectTo(m_switcherHost);
        return;
    }
    setError({});
    const QString program = findSimulator();
    if (program.isEmpty()) {
        QStringList dirs;
        for (const QString &dir : m_searchDirs)
            dirs << QDir::toNativeSeparators(dir);
        fail(QStringLiteral("Der Übungsmischer „orvella-sim“ wurde nicht gefunden. Er gehört "
                            "neben Orvella (gesucht in: %1).")
                 .arg(dirs.join(QStringLiteral(", "))));
        return;
    }

    // Addresses left from an earlier run would satisfy the check in readOutput() at the first
    // output and aim the link at ports of a process that is gone.
    m_pending.clear();
    m_switcherHost.clear();
    m_cueHost.clear();
    m_process = new QProcess(this);
    m_process->setProgram(program);
    // Loopback only, ports chosen by the system; the simulator prints what it got.
    m_process->setArguments({QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                             QStringLiteral("0"), QStringLiteral("--cues"), QStringLiteral("--cue-address"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("--cue-port"), QStringLiteral("0")});
    // The simulator must not outlive the program, not even a crash or a kill of it.
    platform::endWithThisProcess(*m_process);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &PracticeSwitcher::readOutput);
    connect(m_process, &QProcess::finished, this, &PracticeSwitcher::processFinished);
    connect(m_process, &QProcess::errorOccurred, this, &PracticeSwitcher::processFailed);
    // State and timer are set before the launch. A failure reported from within start() then ends
    // in Off with the timer stopped, instead of being overwritten by Starting.
    setState(State::Starting);
    m_startTimer.start();
    m_process->start(QIODevice::ReadOnly);
}

void PracticeSwitcher::stop()
{
    endProcess();
    restoreCueHost();
    setState(State::Off);
}

void PracticeSwitcher::dismissError()
{
    setError({});
}

void PracticeSwitcher::readOutput()
{
    if (!m_process)
        return;
    // After the two address lines the simulator reports sessions; those are dropped.
    const QByteArray data = m_process->readAllStandardOutput();
    // Checked after reading, so the output of a running simulator is still taken from the process
    // and does not pile up in its buffer.
    if (m_state != State::Starting)
        return;
    m_pending += data;
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line.startsWith(switcherLine))
            m_switcherHost = QString::fromUtf8(line.mid(switcherLine.size()));
        else if (line.startsWith(cuesLine))
            m_cueHost = QString::fromUtf8(line.mid(cuesLine.size()));
    }
    // What is left here is a single unfinished line; this keeps output without newlines from
    // growing it endlessly.
    if (m_pending.size() > 4096)
        m_pending.clear();
    // The two lines may come in either order or in separate reads; the first one alone changes
    // nothing.
    if (!m_switcherHost.isEmpty() && !m_cueHost.isEmpty())
        becomeActive();
}

void PracticeSwitcher::becomeActive()
{
    m_startTimer.stop();
    m_pending.clear();
    if (m_rolavo) {
        // The operator's address is noted before it is replaced, and the flag tells
        // restoreCueHost() that there is something to give back.
        m_savedCueHost = m_rolavo->host();
        m_cueHostTaken = true;
        m_rolavo->setHostForNow(m_cueHost); // the saved address stays on disk
    }
    // Active before connecting: the link's host change is then ours.
    setState(State::Active);
    if (m_atem)
        m_atem->connectTo(m_switcherHost);
}

void PracticeSwitcher::linkMoved()
{
    // The change made by becomeActive() passes, since the host then equals m_switcherHost. Any
    // other address means the operator went elsewhere, and the simulator ends.
    if (m_state == State::Active && m_atem && m_atem->host() != m_switcherHost)
        stop();
}

void PracticeSwitcher::linkStopped()
{
    // Idle only after "Trennen"; a failed or lost link keeps trying on its own.
    if (m_state == State::Active && m_atem && m_atem->statusKind() == ATEMConnection::Idle)
        stop();
}

void PracticeSwitcher::processFinished()
{
    // Read before fail(), whose stop() lets go of the process and with it the error output.
    const QString reason = m_process ? QString::fromUtf8(m_process->readAllStandardError()).trimmed() : QString();
    if (m_state == State::Starting) {
        fail(reason.isEmpty() ? QStringLiteral("Der Übungsmischer hat sich beim Start beendet.")
                              : QStringLiteral("Der Übungsmischer hat sich beim Start beendet: %1").arg(reason));
    } else if (m_state == State::Active) {
        fail(QStringLiteral("Der Übungsmischer wurde unerwartet beendet."));
    }
}

void PracticeSwitcher::processFailed(QProcess::ProcessError error)
{
    // A crash or a kill also ends in finished(), which says what it meant.
    if (error != QProcess::FailedToStart || !m_process)
        return;
    fail(QStringLiteral("Der Übungsmischer „%1“ ließ sich nicht starten: %2")
             .arg(QDir::toNativeSeparators(m_process->program()), m_process->errorString()));
}

void PracticeSwitcher::startTimedOut()
{
    // Gives the limit in seconds: 5000 ms reads as "5 s".
    if (m_state == State::Starting)
        fail(
            QStringLiteral("Der Übungsmischer hat sich nicht innerhalb von %1 s gemeldet.").arg(startTimeoutMs / 1000));
}

void PracticeSwitcher::fail(const QString &text)
{
    // Stop first, so whoever reacts to errorChanged already finds the state Off and the cue
    // address given back.
    stop();
    setError(text);
}

void PracticeSwitcher::endProcess()
{
    m_startTimer.stop();
    if (!m_process)
        return;
    // The member is cleared and the signals are cut before the kill. Otherwise the finished() that
    // follows would reach processFinished() and report a wanted end as an unexpected one.
    QProcess *process = std::exchange(m_process, nullptr);
    QObject::disconnect(process, nullptr, this, nullptr);
    if (process->state() != QProcess::NotRunning) {
        process->kill(); // it holds nothing worth a clean end
        // Blocks the calling thread until the process is gone, for 2 s at most.
        process->waitForFinished(2000);
    }
    process->deleteLater(); // we may be inside one of its signals
}

void PracticeSwitcher::restoreCueHost()
{
    if (!m_cueHostTaken)
        return;
    // Cleared before the address is set, so a nested call finds nothing left to restore.
    m_cueHostTaken = false;
    // An address the operator typed meanwhile stays.
    if (m_rolavo && m_rolavo->host() == m_cueHost)
        m_rolavo->setHostForNow(m_savedCueHost);
}

void PracticeSwitcher::setState(State state)
{
    // Setting the same state again emits nothing, so stop() may be called when already Off.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void PracticeSwitcher::setQuestion(const QString &text)
{
    if (m_question == text)
        return;
    m_question = text;
    emit questionChanged();
}

void PracticeSwitcher::setError(const QString &text)
{
    if (m_error == text)
        return;
    m_error = text;
    emit errorChanged();
}
