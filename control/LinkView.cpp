/*
 * Folds the link's raw status and values into one account that readers query and get told about
 * through changed(). Signals from the link all land in follow(), which updates the kept snapshot
 * first, then derives the phase, then emits. The value getters choose between snapshot, live link
 * and nothing by m_stale and the phase.
 */
#include "LinkView.h"

#include "ATEMConnection.h"
#include "HostText.h"

LinkView::LinkView(const ATEMConnection *atem, QObject *parent) : QObject(parent), m_atem(atem)
{
    for (auto signal : {&ATEMConnection::statusChanged, &ATEMConnection::programChanged,
                        &ATEMConnection::previewChanged, &ATEMConnection::auxChanged, &ATEMConnection::hostChanged,
                        &ATEMConnection::productNameChanged, &ATEMConnection::versionChanged})
        connect(atem, signal, this, &LinkView::follow);
    // Run once by hand, so a link that is already up or connecting is reflected before its next
    // signal.
    follow();
}

QString LinkView::word() const
{
    switch (m_phase) {
    case Phase::none: break;
    case Phase::connecting:
    case Phase::lost: return QStringLiteral("connecting");
    case Phase::connected: return QStringLiteral("connected");
    case Phase::failed: return QStringLiteral("failed");
    }
    return QStringLiteral("idle");
}

QString LinkView::host() const
{
    return m_atem->host();
}
QString LinkView::productName() const
{
    return m_atem->productName();
}
QString LinkView::statusText() const
{
    return m_atem->statusText();
}
QString LinkView::version() const
{
    return m_atem->version();
}

std::optional<quint16> LinkView::program() const
{
    // m_stale is only ever set while m_seen holds a value and is cleared together with it, so the
    // dereference needs no check of its own.
    if (m_stale)
        return m_seen->program;
    return connected() ? m_atem->program() : std::nullopt;
}

std::optional<quint16> LinkView::preview() const
{
    if (m_stale)
        return m_seen->preview;
    return connected() ? m_atem->preview() : std::nullopt;
}

const AuxMap &LinkView::aux() const
{
    // The function returns a reference, so the empty map has to outlive the call.
    static const AuxMap none;
    if (m_stale)
        return m_seen->aux;
    return connected() ? m_atem->aux() : none;
}

void LinkView::follow()
{
    const LinkStatus::Kind kind = m_atem->status().kind;
    bool cameBack = false;
    if (kind == LinkStatus::connected) {
        // Compared before the next two lines overwrite the snapshot and the flag it depends on.
        cameBack = m_stale && m_seen && sameHostText(m_seen->host, m_atem->host());
        m_seen = Seen{m_atem->host(), m_atem->program(), m_atem->preview(), m_atem->aux(), {}};
        m_stale = false;
    } else if (m_seen && (kind == LinkStatus::idle || !sameHostText(m_seen->host, m_atem->host()))) {
        m_seen.reset();
        m_stale = false;
    } else if (m_seen && !m_stale) {
        // Entered once per loss: later status changes find m_stale set and leave the time alone. A
        // last word 5 s old is used as it is; one 60 s old, in the future or invalid gives way to
        // now.
        m_stale = true;
        // The last word from the switcher, not the moment its silence was noticed.
        const QDateTime heard = m_atem->lastHeard();
        const QDateTime now = QDateTime::currentDateTime();
        m_seen->until = heard.isValid() && heard <= now && heard.secsTo(now) < 60 ? heard : now;
    }
    switch (kind) {
    case LinkStatus::idle: m_phase = Phase::none; break;
    case LinkStatus::connected: m_phase = Phase::connected; break;
    // Relies on m_stale as settled above, which is why the snapshot is handled before the phase.
    case LinkStatus::connecting: m_phase = m_stale ? Phase::lost : Phase::connecting; break;
    case LinkStatus::failed: m_phase = Phase::failed; break;
    }
    emit changed();
    if (cameBack)
        emit back();
}
