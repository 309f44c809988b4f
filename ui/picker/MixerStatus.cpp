#include "MixerStatus.h"

#include "ATEMConnection.h"
#include "HostText.h"

MixerStatus::MixerStatus(QObject *parent) : QObject(parent) {}

void MixerStatus::setAtem(ATEMConnection *atem)
{
    if (m_atem == atem)
        return;
    if (m_atem)
        QObject::disconnect(m_atem, nullptr, this, nullptr);
    m_atem = atem;
    m_seenHost.clear();
    m_lost = false;
    if (m_atem) {
        for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::hostChanged,
                            &ATEMConnection::productNameChanged, &ATEMConnection::versionChanged})
            connect(m_atem, signal, this, [this] {
                follow();
                emit changed();
            });
    }
    follow();
    emit atemChanged();
    emit changed();
}

void MixerStatus::follow()
{
    if (!m_atem)
        return;
    const auto kind = m_atem->status().kind;
    if (kind == LinkStatus::connected) {
        m_seenHost = m_atem->host();
        m_lost = false;
    } else if (kind == LinkStatus::idle || !sameHostText(m_seenHost, m_atem->host())) {
        m_seenHost.clear();
        m_lost = false;
    } else if (!m_seenHost.isEmpty()) {
        m_lost = true;
    }
}

QString MixerStatus::kind() const
{
    return LinkStatus::word(m_atem ? m_atem->status().kind : LinkStatus::idle);
}

QString MixerStatus::title() const
{
    if (!m_atem)
        return QStringLiteral("Kein Mischer verbunden");
    switch (m_atem->status().kind) {
    case LinkStatus::failed: return m_atem->status().text;
    case LinkStatus::connecting:
        if (m_lost)
            return QStringLiteral("Verbindung zu „%1“ unterbrochen – verbinde neu …")
                .arg(m_atem->productName().isEmpty() ? m_atem->host() : m_atem->productName());
        return QStringLiteral("Verbinde mit ") + m_atem->host() + QStringLiteral(" …");
    case LinkStatus::connected:
        return m_atem->productName().isEmpty() ? m_atem->host() : m_atem->productName();
    case LinkStatus::idle: break;
    }
    return QStringLiteral("Kein Mischer verbunden");
}

QColor MixerStatus::colorFor(const QString &kind)
{
    if (kind == QLatin1String("connecting"))
        return QColor(0xff, 0x9f, 0x0a);
    if (kind == QLatin1String("connected"))
        return QColor(0x30, 0xd1, 0x58);
    if (kind == QLatin1String("failed"))
        return QColor(0xff, 0x45, 0x3a);
    return QColor(0x8e, 0x8e, 0x93);
}

QColor MixerStatus::dotColor() const
{
    return colorFor(kind());
}

bool MixerStatus::idle() const
{
    return !m_atem || m_atem->status().kind == LinkStatus::idle;
}

bool MixerStatus::connected() const
{
    return m_atem && m_atem->status().kind == LinkStatus::connected;
}

QString MixerStatus::connectedHost() const
{
    return connected() ? m_atem->host() : QString();
}

QString MixerStatus::detail() const
{
    if (!connected())
        return {};
    return m_atem->productName() + QStringLiteral(" · Firmware-Protokoll ") + m_atem->version();
}
