/*
 * Translates a LinkView into the words, colour and flags that the mixer display binds to. Nothing
 * is cached: the getters read the link when called, and its changed signal is passed on as this
 * object's own, so that bindings read again. Without a link they fall back to fixed idle values.
 */
#include "MixerStatus.h"

MixerStatus::MixerStatus(QObject *parent) : QObject(parent) {}

void MixerStatus::setLink(LinkView *link)
{
    if (m_link == link)
        return;
    // Otherwise the former link would go on triggering changed.
    if (m_link)
        QObject::disconnect(m_link, nullptr, this, nullptr);
    m_link = link;
    if (m_link)
        connect(m_link, &LinkView::changed, this, &MixerStatus::changed);
    emit linkChanged();
    emit changed();
}

QString MixerStatus::kind() const
{
    return m_link ? m_link->word() : QStringLiteral("idle");
}

QString MixerStatus::title() const
{
    if (!m_link)
        return QStringLiteral("Kein Mischer verbunden");
    // The host stands in while the product name is empty.
    const QString named = m_link->productName().isEmpty() ? m_link->host() : m_link->productName();
    switch (m_link->phase()) {
    case LinkView::Phase::failed: return m_link->statusText();
    case LinkView::Phase::lost: return QStringLiteral("Verbindung zu „%1“ unterbrochen – verbinde neu …").arg(named);
    case LinkView::Phase::connecting: return QStringLiteral("Verbinde mit ") + m_link->host() + QStringLiteral(" …");
    case LinkView::Phase::connected: return named;
    case LinkView::Phase::none: break;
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
    // Grey serves idle and any word not matched above.
    return QColor(0x8e, 0x8e, 0x93);
}

QColor MixerStatus::dotColor() const
{
    return colorFor(kind());
}

bool MixerStatus::idle() const
{
    // A failed link is neither idle nor connected.
    return !m_link || m_link->phase() == LinkView::Phase::none;
}

bool MixerStatus::connected() const
{
    return m_link && m_link->connected();
}

QString MixerStatus::connectedHost() const
{
    return connected() ? m_link->host() : QString();
}

QString MixerStatus::detail() const
{
    if (!connected())
        return {};
    return m_link->productName() + QStringLiteral(" · Firmware-Protokoll ") + m_link->version();
}
