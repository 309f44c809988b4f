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

// Whether a switcher showing `shownProgram` and `shownAux` shows this switching: its
// program (if any) on program, and each of its aux routes exactly.
inline bool showsSwitching(const std::optional<quint16> &program, const AuxMap &aux,
                           const std::optional<quint16> &shownProgram, const AuxMap &shownAux)
{
    if (program && shownProgram != program)
        return false;
    for (auto it = aux.cbegin(); it != aux.cend(); ++it) {
        const auto r = shownAux.constFind(it.key());
        if (r == shownAux.constEnd() || *r != it.value())
            return false;
    }
    return true;
}
