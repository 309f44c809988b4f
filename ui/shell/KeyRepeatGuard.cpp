/*
 * Remembers the last genuine key release and swallows repeated presses before they reach a
 * shortcut, except in text inputs.
 */
#include "KeyRepeatGuard.h"

#include <QKeyEvent>

namespace {

bool isTextInput(const QObject *o)
{
    // Matched by class name, subclasses included, which needs none of Qt's private headers.
    return o && (o->inherits("QQuickTextInput") || o->inherits("QQuickTextEdit"));
}

} // namespace

bool KeyRepeatGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat()) {
            m_releasedKey = key->key();
            m_releasedAt = key->timestamp();
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        auto *key = static_cast<QKeyEvent *>(event);
        // A release and a press of one key both stamped 5000 count as a repeat; a press at 5001
        // does not.
        const bool repeat = key->isAutoRepeat()
                            || (key->key() == m_releasedKey && key->timestamp() == m_releasedAt && m_releasedAt != 0);
        if (repeat && !isTextInput(watched)) {
            // Taken by the focused object: no shortcut runs for this press.
            key->accept();
            return true;
        }
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
