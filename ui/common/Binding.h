#pragma once

// A view object's hold on the object it follows (the desk or the show): the pointer and
// every connection made to it and to what it owns, dropped together when the view
// follows another object or none. Replaces a disconnect block per view class.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

template <class T>
class Binding
{
public:
    T *get() const { return m_target.data(); }
    T *data() const { return m_target.data(); }
    T *operator->() const { return m_target.data(); }
    operator T *() const { return m_target.data(); }

    // Drops the old connections and follows `target`; false (and nothing dropped) when
    // it is followed already.
    bool reset(T *target)
    {
        if (target == m_target)
            return false;
        for (const QMetaObject::Connection &c : std::as_const(m_connections))
            QObject::disconnect(c);
        m_connections.clear();
        m_target = target;
        return true;
    }

    template <class Sender, class Signal, class Receiver, class Slot>
    void connect(const Sender *sender, Signal signal, const Receiver *receiver, Slot slot)
    {
        m_connections.append(QObject::connect(sender, signal, receiver, slot));
    }

private:
    QPointer<T> m_target;
    QList<QMetaObject::Connection> m_connections;
};
