/*
 * Checks dropped text against the slot's rule, returning the id or an invalid QVariant, and raises
 * a timed flag for well-formed ids it refuses.
 */
#include "SlotDrop.h"

#include "DragPayload.h"

#include <QPointer>
#include <QTimer>

void SlotDrop::setProgramOnly(bool on)
{
    if (on == m_programOnly)
        return;
    m_programOnly = on;
    emit programOnlyChanged();
}

bool SlotDrop::allows(int id) const
{
    return id >= 0 && id <= 65535 && (!m_programOnly || id < 7000);
}

QVariant SlotDrop::take(const QString &text)
{
    const auto id = DragPayload::parseSource(text);
    if (!id)
        return {};
    if (allows(*id))
        return int(*id);
    setRejected(true);
    // With this as context, the callback is dropped if the object is destroyed first.
    QTimer::singleShot(rejectMs, Qt::PreciseTimer, this, [this] { setRejected(false); });
    return {};
}

void SlotDrop::setRejected(bool on)
{
    if (on == m_rejected)
        return;
    m_rejected = on;
    emit rejectedChanged();
}
