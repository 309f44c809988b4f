#pragma once

// The show's scenes as every reader sees them: each scene's number in the show order,
// its title and key, whether it can fire, whether it is on air, whether it was fired
// last, the note on its last fire, its cue's label and the routes its tile lists. The
// tiles and cards, the control interface and the as-run log read these rows; nothing
// else works them out, so the window, a button panel and the log tell one story.
//
// The rows follow what they are made of and recompute only what a change touches:
// an edit of a scene its row (and the numbers, when it moved in the grid), a fire the
// rows of the old and the new last fire, a change on the switcher every row's marks
// (and signals only the rows whose marks moved), a change of names the routes.
// Main thread only.

#include "FireWatch.h"
#include "ShowScene.h"
#include "SwitcherTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

class ATEMConnection;
class RolavoClient;
class Show;
class SourceCatalog;
class StillUploader;

class SceneBoard : public QObject
{
    Q_OBJECT

public:
    // One line a tile lists: a switching of the program or an aux output, or the cue.
    struct Route
    {
        QString id;                    // "prg", "aux<index>" or "po" (the cue)
        std::optional<quint16> source; // none: the output is not switched (or the cue)
        QString sourceName;            // the source's name, or the cue's label
        QString target;                // "PRG", the output's name, or "Rolavo"
        bool isCue = false;
        friend bool operator==(const Route &, const Route &) = default;
    };

    // What a row shows, by what it is made of.
    enum Aspect : unsigned {
        Number = 1 << 0,    // number, title, key
        Readiness = 1 << 1, // canFire, canSwitch, canCue, cueOnly
        Live = 1 << 2,
        LastFired = 1 << 3,
        Note = 1 << 4, // the note on the last fire and its tone
        Cue = 1 << 5,  // cueLabel, cueTitle
        Routes = 1 << 6,
        StillNote = 1 << 7,
        Scene = 1 << 8, // the scene's own fields were edited
        All = 0x1ff,
    };
    using Aspects = unsigned;

    struct Row
    {
        QUuid id;
        int number = 0; // in the show order, from 1
        QString title;  // the name, or "Szene N" when it is only blanks
        bool canFire = false;
        bool canSwitch = false; // it switches and the switcher is connected
        bool canCue = false;    // it has a cue and the cue application answers
        bool cueOnly = false;   // it switches and has a cue, but only the cue can start now
        bool live = false;
        bool lastFired = false; // the scene fired last, still on air
        QString warning;        // German; empty when there is nothing to say
        FireWatch::Tone tone = FireWatch::Tone::none;
        QString cueLabel;  // the cue's label for display ("Cue" when unknown); empty without a cue
        QString cueTitle;  // the cue's own title; empty without a cue
        QString stillNote; // "Standbild fehlt auf dem Mischer" or empty
        QList<Route> routes;
        friend bool operator==(const Row &, const Row &) = default;
    };

    struct Change
    {
        QUuid id;
        Aspects what = 0;
    };

    SceneBoard(const Show *show, const ATEMConnection *atem, const RolavoClient *cues, const FireWatch *watch,
               const StillUploader *stills, const SourceCatalog *catalog, QObject *parent = nullptr);

    // The show's scenes in the list's order (the editor's), as the rows were made from.
    const QList<ShowScene> &scenes() const { return m_scenes; }
    int count() const { return int(m_scenes.size()); }
    // Whether any scene has a cue.
    bool anyCue() const;
    const ShowScene *scene(const QUuid &id) const;
    const Row *row(const QUuid &id) const;
    // The scene ids in the show order: by (row, col), a missing one counting as 0; ties
    // in list order.
    const QList<QUuid> &order() const { return m_order; }
    // The scene with this number in the show order (from 1), if any.
    const ShowScene *sceneNumbered(qint64 number) const;

    // The scene fired last; its mark shows while it is on air.
    void setLastFired(const QUuid &id);
    std::optional<QUuid> lastFired() const;

    // The rules, for any scene, shown or not.
    bool canFire(const ShowScene &scene) const;
    bool isLive(const ShowScene &scene) const;

    static QString titleFor(const QString &name, int number);
    // "1" … "9" for the first nine numbers, else "·".
    static QString keyLabelFor(int number);

signals:
    // The scene list changed (scenes added, removed, moved or edited), with what
    // changed in the rows of scenes that were there before (an edited scene's change
    // has `Scene` among its aspects). `inPlace`: the same scenes in the same list order
    // and the same show order, only the rows in `changes` edited, so a reader can
    // touch those alone; false when it has to look at the whole list.
    void scenesChanged(const QList<SceneBoard::Change> &changes, bool inPlace);
    // Rows changed while the list stayed as it was (the switcher, the cues, a fire).
    void rowsChanged(const QList<SceneBoard::Change> &changes);

private:
    void syncScenes(const QUuid &edited);
    bool syncOne(const QUuid &id);
    void renumber(QList<Change> &changes);
    // Recomputes `what` of the rows at these list indices (all when empty).
    void refresh(Aspects what, const QList<int> &indices = {});
    void refreshIds(Aspects what, std::initializer_list<QUuid> ids);
    void derive(const ShowScene &scene, Row &row, Aspects what) const;
    QList<Route> routesFor(const ShowScene &scene, const QString &cueLabel) const;
    void stillsChanged();
    void noteMoved();
    void publish(const QList<Change> &changes);

    const Show *m_show;
    const ATEMConnection *m_atem;
    const RolavoClient *m_cues;
    const FireWatch *m_watch;
    const StillUploader *m_stills;
    const SourceCatalog *m_catalog;

    QList<ShowScene> m_scenes;
    quint64 m_revision = 0; // the show's scenesRevision() the rows were made from
    QList<Row> m_rows;
    QHash<QUuid, int> m_index;
    QList<QUuid> m_order;
    std::optional<QUuid> m_lastFired;
    QUuid m_noteScene;
    // What the still notes were last worked out from: the missing slots, each player's still.
    QList<int> m_missingSlots;
    QMap<int, int> m_playerStills;
};
