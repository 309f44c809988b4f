/*
 * Keeps a place in a list of entries and a countdown in two stages, armed and then running, on
 * times the caller passes in. go() and due() only name a scene; the pointer moves once the caller
 * reports it through fired(). The countdown needs fired() first, then onAir(), and then repeated
 * calls of due() to notice its end.
 */
#include "RunningOrder.h"

#include <algorithm>

std::optional<QUuid> RunningOrder::at(qsizetype index) const
{
    if (index < 0 || index >= m_order.size())
        return std::nullopt;
    return m_order.at(index).id;
}

qsizetype RunningOrder::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_order.size(); ++i)
        if (m_order.at(i).id == id)
            return i;
    return -1;
}

void RunningOrder::point(qsizetype index)
{
    m_moved = true;
    // The size itself is a valid place, the end: with three entries, index 5 becomes 3, at() finds
    // nothing there and m_pointed is left empty.
    m_pointer = int(std::clamp<qsizetype>(index, 0, m_order.size()));
    m_pointed = at(m_pointer);
}

std::optional<RunningOrder::Entry> RunningOrder::entry(const QUuid &id) const
{
    const qsizetype i = indexOf(id);
    return i < 0 ? std::nullopt : std::optional<Entry>(m_order.at(i));
}

void RunningOrder::setOrder(const QList<Entry> &order)
{
    if (order == m_order)
        return;
    m_order = order;
    // Before anything was fired or stepped, GO starts at the top of whatever order is set.
    if (!m_moved) {
        // point() sets m_moved, so it is cleared again here; otherwise the next order would follow
        // this scene instead of starting at the top.
        point(0);
        m_moved = false;
        return;
    }
    // At the end no scene is remembered, so the number alone counts: with the pointer at 3 of 3,
    // an order grown to five makes its fourth scene next.
    const qsizetype same = m_pointed ? indexOf(*m_pointed) : -1;
    // A scene taken out leaves the pointer on the one that followed it, now at its place.
    point(same >= 0 ? same : m_pointer);
}

RunningOrder::Go RunningOrder::go(qint64 nowMs)
{
    // A clock that goes back never swallows a press.
    if (m_lastGo && nowMs >= *m_lastGo && nowMs - *m_lastGo < goBounceMs)
        return {Outcome::bounce, {}};
    // A bounce leaves this time alone: after presses at 0 and 200 ms, one at 350 ms counts, being
    // measured from 0.
    m_lastGo = nowMs;
    stop();
    if (const auto id = next())
        return {Outcome::fire, *id};
    return {Outcome::end, {}};
}

void RunningOrder::fired(const QUuid &id)
{
    stop();
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    point(i + 1);
    // The test is for a value being present, so 0 seconds arms as well.
    if (m_order.at(i).followSeconds && !m_suspended)
        m_armed = id;
}

void RunningOrder::onAir(const QUuid &id, qint64 nowMs)
{
    if (!m_armed || *m_armed != id || m_suspended)
        return;
    // Disarming first means a repeated report for the same scene cannot restart the countdown. The
    // entry is looked up afresh because the order may have been edited since the fire; 5 seconds
    // at 10000 gives 15000.
    m_armed.reset();
    if (const auto e = entry(id); e && e->followSeconds)
        m_deadline = nowMs + qint64(*e->followSeconds) * 1000;
}

bool RunningOrder::stepForward()
{
    if (m_pointer >= m_order.size())
        return false;
    point(m_pointer + 1);
    return true;
}

bool RunningOrder::stepBack()
{
    if (m_pointer <= 0)
        return false;
    point(m_pointer - 1);
    return true;
}

void RunningOrder::stop()
{
    m_armed.reset();
    m_deadline.reset();
}

void RunningOrder::setSuspended(bool on)
{
    m_suspended = on;
    if (on)
        stop();
}

std::optional<RunningOrder::Go> RunningOrder::due(qint64 nowMs)
{
    if (!m_deadline || nowMs < *m_deadline || m_suspended)
        return std::nullopt;
    // Cleared before answering, so repeated polling gets each countdown's result once.
    m_deadline.reset();
    if (const auto id = next())
        return Go{Outcome::fire, *id};
    return Go{Outcome::end, {}};
}
