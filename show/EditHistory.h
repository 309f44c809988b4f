#pragma once

// Undo and redo of the operator's edits to the show. An edit is recorded as the show's
// state before and after it, with a German name for the menu ("Szene löschen"). Edits
// that belong together are one step: everything inside one scope (an operation that
// also re-places the grid), and consecutive edits with the same merge key (typing into
// one name field during one visit). Changes the program makes by itself (loading, the
// grid normalised when the show page opens, the switcher's sources) are not steps.
//
// Scenes edited in their place are kept as those scenes alone, before and after: a
// step holds no copy of the whole list then, so an edit costs the same in a show of
// thousands of scenes as in one of six, and so does the memory of 500 steps. The show
// tells the history of each scene edit before it makes it (`sceneChanging`,
// `scenesChanging`).

#include "ShowScene.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>

// The parts of the show an operator edits.
struct ShowState
{
    QList<ShowScene> scenes;
    QMap<int, QString> auxNames;
    QMap<quint16, QString> sourceNames;
    int showColumns = 4;
    std::optional<QList<RunningEntry>> runningOrder;
    friend bool operator==(const ShowState &, const ShowState &) = default;
};

// What one step did to the scenes: nothing, some scenes in their places (before and
// after, with the place each had), or the whole list (scenes came, went or moved).
struct SceneSteps
{
    struct Edit
    {
        qsizetype index = -1;
        ShowScene before;
        ShowScene after;
    };
    QList<Edit> edits;
    std::optional<QList<ShowScene>> wholeBefore;
    std::optional<QList<ShowScene>> wholeAfter;

    bool isEmpty() const { return edits.isEmpty() && !wholeBefore; }
    // The scene list with this step's scenes put back (`forward` false) or made again.
    QList<ShowScene> applied(QList<ShowScene> now, bool forward) const;
};

class EditHistory : public QObject
{
    Q_OBJECT

public:
    // `read` gives the state now, `apply` puts a state back (and saves).
    EditHistory(std::function<ShowState()> read, std::function<void(const ShowState &)> apply,
                QObject *parent = nullptr);

    // Scopes nest; the outermost one's name and merge key count.
    void begin(const QString &name, const QString &mergeKey = {});
    void end();
    // While a step is undone or redone, the model's own scopes record nothing.
    bool applying() const { return m_applying; }

    // Told by the show before it changes one scene in its place (`before` is the scene
    // as it is, at `index`), or the whole list (`now` is the list as it is).
    void sceneChanging(qsizetype index, const ShowScene &before);
    void scenesChanging(const QList<ShowScene> &now);

    bool canUndo() const { return m_stack.canUndo(); }
    bool canRedo() const { return m_stack.canRedo(); }
    QString undoName() const { return m_stack.undoText(); }
    QString redoName() const { return m_stack.redoText(); }
    void undo();
    void redo();
    // A new visit to a text field: typing there afterwards is a new step.
    void newVisit() { ++m_visit; }
    // Forgets every step: after a whole other show came in, a step back would mix two.
    void clear() { m_stack.clear(); }
    int visit() const { return m_visit; }

signals:
    void changed();

private:
    bool recording() const { return m_depth > 0 && !m_applying; }
    // The state without its scenes: what a step keeps of the rest.
    ShowState readRest() const;

    std::function<ShowState()> m_read;
    std::function<void(const ShowState &)> m_apply;
    QUndoStack m_stack;
    int m_depth = 0;
    ShowState m_before; // its scenes left empty: they are in m_scenes
    SceneSteps m_scenes;
    QString m_name;
    QString m_key;
    bool m_applying = false;
    int m_visit = 0;

    friend class ShowStep;
};

// RAII form of begin/end.
class EditScope
{
public:
    EditScope(EditHistory *history, const QString &name, const QString &mergeKey = {}) : m_history(history)
    {
        if (m_history)
            m_history->begin(name, mergeKey);
    }
    ~EditScope()
    {
        if (m_history)
            m_history->end();
    }
    EditScope(const EditScope &) = delete;
    EditScope &operator=(const EditScope &) = delete;

private:
    EditHistory *m_history;
};
