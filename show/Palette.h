#pragma once

// Scene colours and the icon choices of a scene.

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>

namespace Palette {

// Seven opaque sRGB colours, chosen to stay apart on a dark background.
inline const std::array<QColor, 7> &colors()
{
    static const std::array<QColor, 7> list = {
        QColor::fromRgbF(0.20f, 0.45f, 0.95f), QColor::fromRgbF(0.55f, 0.35f, 0.95f),
        QColor::fromRgbF(0.10f, 0.65f, 0.65f), QColor::fromRgbF(0.25f, 0.70f, 0.30f),
        QColor::fromRgbF(0.95f, 0.60f, 0.10f), QColor::fromRgbF(0.90f, 0.30f, 0.55f),
        QColor::fromRgbF(0.55f, 0.55f, 0.55f)};
    return list;
}

// The colour of a scene's colour index; any index wraps, negative ones too.
inline QColor color(int index)
{
    const int n = int(colors().size());
    return colors()[std::size_t(((index % n) + n) % n)];
}

inline const QStringList &sceneIcons()
{
    static const QStringList list = {QStringLiteral("person.wave.2.fill"),
                                     QStringLiteral("mic.fill"),
                                     QStringLiteral("person.2.fill"),
                                     QStringLiteral("person.3.fill"),
                                     QStringLiteral("laptopcomputer"),
                                     QStringLiteral("video.fill"),
                                     QStringLiteral("play.rectangle.fill"),
                                     QStringLiteral("photo.fill"),
                                     QStringLiteral("music.note"),
                                     QStringLiteral("cup.and.saucer.fill"),
                                     QStringLiteral("pause.circle.fill"),
                                     QStringLiteral("star.fill"),
                                     QStringLiteral("flag.checkered"),
                                     QStringLiteral("hand.wave.fill"),
                                     QStringLiteral("questionmark.bubble.fill")};
    return list;
}

} // namespace Palette
