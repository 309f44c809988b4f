#pragma once

// The show document's value types: one scene and the saved root object.

#include "SwitcherTypes.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

struct ShowScene
{
    static constexpr const char *defaultIcon = "person.wave.2.fill";

    QUuid id = QUuid::createUuid();
    QString name;
    QString icon = QString::fromLatin1(defaultIcon);
    int color = 0;                  // palette index, used modulo the palette size
    std::optional<quint16> program; // none leaves program alone
    QMap<int, quint16> aux;         // aux output (from 0) -> source id
    SceneTransition transition = SceneTransition::cut;
    std::optional<int> col; // show grid cell (from 0)
    std::optional<int> row;
    std::optional<QString> rolavoCue;   // id of the cue started with this scene
    std::optional<QString> rolavoTitle; // the cue's title when it was assigned

    ShowScene() = default;
    // A scene under an id it already has: no new one is drawn for it first.
    explicit ShowScene(const QUuid &id) : id(id) {}
    explicit ShowScene(const QString &name, const QString &icon = QString::fromLatin1(defaultIcon), int color = 0,
                       std::optional<quint16> program = std::nullopt, const QMap<int, quint16> &aux = {},
                       SceneTransition transition = SceneTransition::cut, const QUuid &id = QUuid::createUuid());

    // Does switching: has a program or at least one aux route.
    bool switches() const { return program.has_value() || !aux.isEmpty(); }
    bool hasCue() const { return rolavoCue.has_value(); }

    friend bool operator==(const ShowScene &, const ShowScene &) = default;
};
Q_DECLARE_METATYPE(ShowScene)

// One scene's place in the running order: the operator's order for GO, beside the grid.
struct RunningEntry
{
    static constexpr int maxFollowSeconds = 3600;

    QUuid id;
    bool inOrder = true;              // false: left out, GO passes it by
    std::optional<int> followSeconds; // "weiter nach N s": GO by itself N s after it went on air

    friend bool operator==(const RunningEntry &, const RunningEntry &) = default;
};

// The root object of the show file.
struct SavedShow
{
    QList<ShowScene> scenes;
    QMap<int, QString> auxNames;
    QList<ATEMSource> knownSources;
    int auxCount = 4;
    std::optional<QString> lastHost;
    std::optional<QMap<quint16, QString>> sourceNames;
    std::optional<int> showColumns;
    // None: the running order is the show order (older files have none).
    std::optional<QList<RunningEntry>> runningOrder;

    friend bool operator==(const SavedShow &, const SavedShow &) = default;
};

// The canonical text of a scene id: 36 characters, upper-case, no braces.
QString uuidText(const QUuid &id);

// Hand-typed texts: spaces and tabs at both ends do not count.
QString trimBlanks(const QString &text);

// Whether a title is only blanks: every Unicode space separator and the tab; line
// breaks are text.
bool onlyBlanks(const QString &text);
