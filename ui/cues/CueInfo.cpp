/*
 * Resolves a cue id against the client's playlist and caches what the slot displays. A setter
 * given a new value emits inputChanged and then runs update(), which the client's signals also
 * trigger. changed follows only if a cached value differs.
 */
#include "CueInfo.h"

#include "EditorRules.h"
#include "RolavoClient.h"

void CueInfo::setClient(RolavoClient *c)
{
    if (c == m_client)
        return;
    // Without this, the previous client would keep triggering update().
    if (m_client)
        disconnect(m_client, nullptr, this, nullptr);
    m_client = c;
    if (m_client) {
        connect(m_client, &RolavoClient::cuesChanged, this, &CueInfo::update);
        connect(m_client, &RolavoClient::onlineChanged, this, &CueInfo::update);
    }
    emit inputChanged();
    update();
}

void CueInfo::setCueId(const QVariant &id)
{
    if (id == m_cueId)
        return;
    m_cueId = id;
    emit inputChanged();
    update();
}

void CueInfo::setStoredTitle(const QVariant &title)
{
    if (title == m_storedTitle)
        return;
    m_storedTitle = title;
    emit inputChanged();
    update();
}

QString CueInfo::toolTip() const
{
    return m_missing ? QStringLiteral("Dieser Cue ist nicht mehr in der Rolavo-Playlist")
                     : QStringLiteral("Startet mit der Szene");
}

void CueInfo::update()
{
    const bool hasCue = m_cueId.isValid() && !m_cueId.isNull();
    const QString id = m_cueId.toString();
    const RolavoCue *cue = nullptr;
    if (hasCue && m_client)
        for (const RolavoCue &c : m_client->cues())
            if (c.id == id) {
                cue = &c;
                break;
            }
    const bool found = cue != nullptr;
    // Offline or without a client, an unfound cue has both found and missing false.
    const bool missing = hasCue && !found && m_client && m_client->online();
    QString text;
    QString kind;
    if (found) {
        // A cue without a number passes an invalid QVariant, which stays distinct from number 0.
        text = EditorRules::cueText(cue->number ? QVariant(*cue->number) : QVariant(), cue->title);
        kind = cue->kind;
    } else if (hasCue) {
        const bool stored = m_storedTitle.isValid() && !m_storedTitle.isNull();
        text = stored ? m_storedTitle.toString() : QStringLiteral("Cue");
        kind = QStringLiteral("video");
    }
    // toolTip() has no cached field; it depends on m_missing alone, so this comparison covers it.
    if (hasCue == m_hasCue && found == m_found && missing == m_missing && text == m_text && kind == m_kind)
        return;
    m_hasCue = hasCue;
    m_found = found;
    m_missing = missing;
    m_text = text;
    m_kind = kind;
    emit changed();
}
