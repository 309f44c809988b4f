#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QWindow>

Q_LOGGING_CATEGORY(lcInstance, "orvella.instance", QtWarningMsg)

namespace {

const QByteArray raiseRequest = QByteArrayLiteral("raise\n");

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder), m_lock(folder + QStringLiteral("/orvella.lock"))
{
    // Only a dead holder makes a lock stale: a window may run for days.
    m_lock.setStaleLockTime(0);
    QDir().mkpath(folder);
    // The canonical path, so two spellings of one folder meet on one socket.
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        path = QFileInfo(folder).absoluteFilePath();
    m_serverName = QStringLiteral("orvella-")
                   + QString::fromLatin1(
                       QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return false;
        qWarning("Orvella: die Sperrdatei %s lässt sich nicht anlegen; ein zweiter Start "
                 "wird nicht erkannt.",
                 qPrintable(QDir::toNativeSeparators(m_lock.fileName())));
        return true;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a killed holder; the lock says it is no one's now.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName))
        qCWarning(lcInstance) << "no raise requests:" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Only the one fixed request; whatever else arrives is dropped.
                if (peer->bytesAvailable() < raiseRequest.size())
                    return;
                if (peer->read(raiseRequest.size()) == raiseRequest)
                    raise();
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::askToRaise() const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(raiseRequest);
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return sent;
}

void SingleInstance::raiseOnRequest(QWindow *window)
{
    m_window = window;
    if (m_raisePending)
        raise();
}

void SingleInstance::raise()
{
    // A request while the window is still being built waits for it.
    m_raisePending = !m_window;
    if (m_raisePending)
        return;
    qCDebug(lcInstance) << "window raised";
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
