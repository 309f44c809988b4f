#pragma once

// The show's scenes as a list model for the views: one row per scene in the model's
// order, a role for every field a card or a tile shows, and the derived values (live,
// can fire, number in the show order, title, key label, routes) as roles too, so a
// delegate re-reads exactly what changed.
//
// The AppModel keeps the scene list as a value and replaces it on every edit; this
// model compares the new list with the rows it has and turns the difference into
// row-level signals: dataChanged for edited rows (a name field keeps its cursor),
// insert, remove and move for add, duplicate, delete and reorder. An edit the board
// says kept the list as it was (typing a name) is looked at in its rows alone.
//
// Edits go through the row's invokables below; each is one AppModel operation and
// saves the show.

#include "ShowScene.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "AppModel.h"
#include "Binding.h"
#include "PressBounce.h"
#include "SceneBoard.h"

class SceneListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Whether any scene of the show has a cue: every tile then reserves a cue row.
    Q_PROPERTY(bool anySceneHasCue READ anySceneHasCue NOTIFY anySceneHasCueChanged)

public:
    enum Role {
        SceneIdRole = Qt::UserRole + 1, // "sceneId": upper-case UUID text
        NameRole,                       // "name"
        IconRole,                       // "icon": symbol name
        ColorRole,                      // "color": palette index as stored
        TintRole,                       // "tint": the palette colour (QColor)
        ProgramRole,                    // "program": source id or null
        AuxRole,                        // "aux": map "index" -> source id
        TransitionRole,                 // "transition": "cut" or "mix"
        ColRole,                        // "col": int or null
        RowRole,                        // "row": int or null
        CueRole,                        // "rolavoCue": cue id or null
        CueTitleRole,                   // "rolavoTitle": stored cue title or null
        CueLabelRole,                   // "cueLabel": the cue's label for display ("Cue" when unknown)
        HasCueRole,                     // "hasCue"
        CanFireRole,                    // "canFire"
        LiveRole,                       // "live"
        NumberRole,                     // "number": index in the show order, from 0
        TitleRole,                      // "title": the name, or "Szene N" when it is only blanks
        KeyLabelRole,                   // "keyLabel": "1" … "9", else "·"
        RoutesRole,                     // "routes": list of {routeId, source, target, isRolavo, sourceID}
        WarningRole,                    // "warning": why the scene's last fire did not take (German), else empty
        HasActionRole,                  // "hasAction": it switches something or starts a cue
        WarningToneRole,                // "warningTone": how the note shows: "info", "wait", "fail" or ""
        LastFiredRole,                  // "lastFired": the scene fired last, still on air
        CueOnlyRole,                    // "cueOnly": it switches and has a cue, but only the cue can start now
        StillNoteRole,                  // "stillNote": "Standbild fehlt auf dem Mischer" when the scene puts a
                                        // media player whose still is missing on air, else empty
    };
    Q_ENUM(Role)

    explicit SceneListModel(QObject *parent = nullptr);
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);
    AppModel *appModel() const { return m_model; }

    int count() const { return int(m_rows.size()); }
    bool anySceneHasCue() const { return m_anyCue; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of a scene id (text or QUuid), or -1.
    int rowOf(const QUuid &id) const;
    // The row of the scene a digit key fires (number 0 … 8 in the show order), or -1
    // when there is none or it has nothing to do.
    Q_INVOKABLE int rowOfKey(int number) const;
    // The scene of a row, if it exists.
    std::optional<ShowScene> sceneAt(int row) const;

    // --- edits of one row (each saves) ---
    Q_INVOKABLE void setName(int row, const QString &name);
    Q_INVOKABLE void setIcon(int row, const QString &icon);
    Q_INVOKABLE void setColor(int row, int color);
    // A source id or null (none).
    Q_INVOKABLE void setProgram(int row, const QVariant &source);
    Q_INVOKABLE void setAux(int row, int index, const QVariant &source);
    Q_INVOKABLE void setTransition(int row, const QString &transition);
    // Assigns a cue: its id, and the title the cue client lists for it now (or none).
    Q_INVOKABLE void setCue(int row, const QString &cueId);
    Q_INVOKABLE void clearCue(int row);
    // A route of the show tile: "prg", "aux" + index; source id or null.
    Q_INVOKABLE void setRoute(int row, const QString &routeId, const QVariant &source);

    // --- scene operations ---
    Q_INVOKABLE void addScene();
    Q_INVOKABLE void duplicate(int row);
    Q_INVOKABLE void moveBy(int row, int by);
    Q_INVOKABLE void remove(int row);
    // Drops: the dragged scene's id as text. False when the id is not a scene.
    Q_INVOKABLE bool moveBefore(const QString &id, const QString &beforeId);
    Q_INVOKABLE bool place(const QString &id, int col, int row);
    // A press of the row's tile: `via` is "key" (its digit key) or "click". A press
    // that is the bounce of the one before (same scene, same key or same clicking,
    // within 0.3 s) fires nothing; false then, as when the desk did not fire.
    Q_INVOKABLE bool fire(int row, const QString &via = QStringLiteral("click"));

    // The title rule of a tile: the name when it has anything but blanks (spaces of
    // every kind and tabs; line breaks count), else "Szene " + number + 1.
    static QString titleFor(const QString &name, int number);
    static QString keyLabelFor(int number);

signals:
    void modelChanged();
    void countChanged();
    void anySceneHasCueChanged();

private:
    void syncScenes(const QList<SceneBoard::Change> &changes, bool inPlace);
    bool syncRows(const QList<SceneBoard::Change> &changes);
    void moveOne(const QList<ShowScene> &next);
    void rowsChanged(const QList<SceneBoard::Change> &changes);
    static QList<int> rolesFor(SceneBoard::Aspects what);
    void reindex();
    void updateAnyCue();
    static QString toneWord(FireWatch::Tone tone);
    static QVariantList routesValue(const QList<SceneBoard::Route> &routes);
    QVariant sceneRole(const ShowScene &scene, int role) const;
    const SceneBoard *board() const { return m_model ? m_model->board() : nullptr; }
    QList<int> changedRoles(const ShowScene &a, const ShowScene &b) const;
    // One edit of a row as one undo step named `step`; edits with the same merge key
    // in a row (typing during one visit of a field) are one step together.
    void edit(int row, const QString &step, const std::function<void(ShowScene &)> &change,
              const QString &mergeKey = {});

    Binding<AppModel> m_model;
    // The scenes as this model last signalled them, and the row of each id.
    QList<ShowScene> m_rows;
    QHash<QUuid, int> m_rowOf;
    bool m_anyCue = false;
    // The window's presses only: the control interface fires one request, one press.
    PressBounce m_bounce;
    QElapsedTimer m_clock;
};
