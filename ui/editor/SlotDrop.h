#pragma once

// The drop rule of a scene card's source slot. A payload that is not a well-formed
// "atemsrc:" id is refused silently; a source the slot does not allow (ids of 7000 and
// up on program) is refused with `rejected` set for 2.0 s. Every such refusal schedules
// its own reset and resets are never cancelled, so the text goes 2.0 s after the first
// of several quick refusals.

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class SlotDrop : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool programOnly READ programOnly WRITE setProgramOnly NOTIFY programOnlyChanged)
    Q_PROPERTY(bool rejected READ rejected NOTIFY rejectedChanged)

public:
    explicit SlotDrop(QObject *parent = nullptr) : QObject(parent) {}

    static constexpr int rejectMs = 2000;

    bool programOnly() const { return m_programOnly; }
    void setProgramOnly(bool on);
    bool rejected() const { return m_rejected; }

    Q_INVOKABLE bool allows(int id) const;
    // The id a dropped text sets, or null when the drop is refused.
    Q_INVOKABLE QVariant take(const QString &text);

signals:
    void programOnlyChanged();
    void rejectedChanged();

private:
    void setRejected(bool on);

    bool m_programOnly = false;
    bool m_rejected = false;
};
