#pragma once

// The texts every drag in the program carries: a prefix and an id. One place formats
// them and parses them strictly, so a drag source and its drop targets always agree.
// Prefixes are compared case-sensitively; anything malformed parses to nothing.
//
//   "atemsrc:"   + source id in decimal (0 … 65535, no sign, no leading zeros)
//   "scene:"     + scene UUID, 36 characters, upper-case, 8-4-4-4-12
//   "rolavocue:" + the cue id exactly as the cue server reports it

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DragPayload : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DragPayload(QObject *parent = nullptr) : QObject(parent) {}

    static QString source(quint16 id);
    static QString scene(const QUuid &id);
    static QString cue(const QString &id);

    static std::optional<quint16> parseSource(const QString &text);
    static std::optional<QUuid> parseScene(const QString &text);
    static std::optional<QString> parseCue(const QString &text);

    // The same for QML: ids as int / text, none as null or "".
    Q_INVOKABLE static QString sourceText(int id);
    Q_INVOKABLE static QString sceneText(const QString &id);
    Q_INVOKABLE static QString cueText(const QString &id);
    // The source id of a payload, or null.
    Q_INVOKABLE static QVariant sourceOf(const QString &text);
    // The canonical scene id text of a payload, or "".
    Q_INVOKABLE static QString sceneOf(const QString &text);
    // The cue id of a payload, or null.
    Q_INVOKABLE static QVariant cueOf(const QString &text);
};
