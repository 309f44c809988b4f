/*
 * Builds the pairing URL from the running server's port and the stored settings, and holds it with
 * a hint until forget clears both. reveal and forget go through set, which signals once for the
 * pair.
 */
#include "PanelLink.h"

#include "RemoteServer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHostAddress>
#include <QUrl>

QString PanelLink::linkFor(quint16 port, const QString &address, const QByteArray &token)
{
    QString host = address.trimmed();
    // An empty address is taken as this machine. An IPv6 literal needs brackets to keep its colons
    // apart from the port: ::1 becomes [::1].
    if (host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    else if (QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    QString url = QStringLiteral("http://%1:%2/").arg(host).arg(port);
    // Percent-encoding carries reserved characters through the URL: a+b is written a%2Bb.
    if (!token.isEmpty())
        url += QStringLiteral("#t=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(token)));
    return url;
}

void PanelLink::reveal(RemoteServer *server)
{
    if (!server || server->port() == 0) {
        set({}, QStringLiteral("Die Fernsteuerung ist aus – controlPort setzen."));
        return;
    }
    const RemoteServer::Settings settings = RemoteServer::Settings::fromPreferences();
    const QString url = linkFor(server->port(), settings.address, settings.token);
    // QHostAddress parses literals and looks up no names, so empty text and localhost are tested
    // separately below.
    const QHostAddress address(settings.address.trimmed());
    const bool loopbackOnly = settings.address.trimmed().isEmpty() || address.isLoopback()
                              || settings.address.trimmed().compare(u"localhost", Qt::CaseInsensitive) == 0;
    set(url, loopbackOnly ? QStringLiteral("Nur auf diesem Rechner – für ein Tablet controlAddress und controlToken "
                                           "setzen (Handbuch, „Show auf dem Tablet“).")
                          : QString());
}

void PanelLink::forget()
{
    set({}, {});
}

void PanelLink::copy() const
{
    if (!m_url.isEmpty())
        QGuiApplication::clipboard()->setText(m_url);
}

void PanelLink::set(const QString &url, const QString &hint)
{
    if (url == m_url && hint == m_hint)
        return;
    // Both are stored before the signal, so its handlers never see a new link with an old hint.
    m_url = url;
    m_hint = hint;
    emit changed();
}
