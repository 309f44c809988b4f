#pragma once

// Undo and redo of the operator's edits to the show. An edit is recorded as the show's
// state before and after it, with a German name for the menu ("Szene löschen"). Edits
// that belong together are one step: everything inside one scope (an operation that
// also re-places the grid), and consecutive edits with the same merge key (typing into
// one name field during one visit). Changes the program makes by itself (loading, the
// grid normalised when the show page opens, the switcher's sources) are not steps.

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
    std::function<ShowState()> m_read;
    std::function<void(const ShowState &)> m_apply;
    QUndoStack m_stack;
    int m_depth = 0;
    ShowState m_before;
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
