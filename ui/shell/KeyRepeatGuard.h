#pragma once

// One press, one shortcut: keeps the keyboard's auto-repeat away from every shortcut of
// the window (a held digit must not fire its scene twenty times, a held Ctrl+Z must not
// undo step after step). Text fields keep their repeat: a held Backspace still deletes.
//
// Qt flags an auto-repeated key only when the platform tells it; X11 sends auto-repeat
// as a release and a press with the same timestamp, which Qt does not always notice.
// So a press of the key just released, in the same millisecond, counts as a repeat too:
// no hand releases and presses a key within one millisecond.
//
// Installed on the application; a shortcut sees the key first as a ShortcutOverride
// event at the focused object, which this filter accepts for a repeat (the shortcut
// then does not fire).

#include <QObject>

class KeyRepeatGuard : public QObject
{
    Q_OBJECT

public:
    explicit KeyRepeatGuard(QObject *parent = nullptr) : QObject(parent) {}

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};
