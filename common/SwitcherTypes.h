#pragma once

// Value types that both the show document and the switcher link speak: how a scene
// switches, one switcher input, and the aux routes. Header-only and QtCore only, so the
// show can name them without depending on the link.

#include <QMap>
#include <QMetaType>
#include <QString>

#include <optional>

enum class SceneTransition { cut, mix };

// "cut" or "mix", the words of the show file.
inline QString toText(SceneTransition t)
{
    return t == SceneTransition::mix ? QStringLiteral("mix") : QStringLiteral("cut");
}

inline std::optional<SceneTransition> sceneTransitionFromText(const QString &text)
{
    if (text == u"cut")
        return SceneTransition::cut;
    if (text == u"mix")
        return SceneTransition::mix;
    return std::nullopt;
}

// One switcher input.
struct ATEMSource
{
    quint16 id = 0;
    QString longName;
    QString shortName;
    friend bool operator==(const ATEMSource &, const ATEMSource &) = default;
};
Q_DECLARE_METATYPE(ATEMSource)

using AuxMap = QMap<int, quint16>; // aux output index (from 0) -> source id
