/*
 * Turns edits to the show into undo steps on a QUndoStack. An edit is bracketed by begin() and
 * end(), and in between sceneChanging() or scenesChanging() must get the old scenes before they
 * are altered. end() compares them with the live state and pushes a ShowStep if anything differs.
 * Scenes are kept apart from the rest of the state, as single edits or as whole lists, so the
 * ShowState copies in a step carry an empty scene list. Undo and redo rebuild the scenes from the
 * live list and hand the result to the apply callback.
 */
#include "EditHistory.h"

#include <QUndoCommand>

namespace {

// Where a scene is in `list`: at `hint` as it was, else wherever its id went.
qsizetype placeOf(const QList<ShowScene> &list, qsizetype hint, const QUuid &id)
{
    // The index is only a shortcut: if a scene noted at 3 now sits at 1, the id check fails and
    // the search below finds it.
    if (hint >= 0 && hint < list.size() && list.at(hint).id == id)
        return hint;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).id == id)
            return i;
    return -1;
}

} // namespace

QList<ShowScene> SceneSteps::applied(QList<ShowScene> now, bool forward) const
{
    if (wholeBefore)
        return forward ? *wholeAfter : *wholeBefore;
    // Scenes are matched by id, so those the step never touched keep their present values, and an
    // id no longer in the list is skipped.
    for (const Edit &e : edits) {
        const ShowScene &to = forward ? e.after : e.before;
        const qsizetype i = placeOf(now, e.index, to.id);
        if (i >= 0)
            now[i] = to;
    }
    return now;
}

// One step: the state before and after. Pushing it applies nothing, the edit is done.
class ShowStep : public QUndoCommand
{
public:
    ShowStep(EditHistory *history, ShowState before, ShowState after, SceneSteps scenes, const QString &name,
             const QString &key)
        : QUndoCommand(name), m_history(history), m_before(std::move(before)), m_after(std::move(after)),
          m_scenes(std::move(scenes)), m_key(key)
    {}

    // QUndoStack tries to merge only commands with equal ids other than -1, so a step without a
    // key always stands alone.
    int id() const override { return m_key.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const ShowStep *>(other);
        if (next->m_key != m_key)
            return false;
        const SceneSteps &more = next->m_scenes;
        if (!m_scenes.isEmpty() && !more.isEmpty() && m_scenes.wholeBefore.has_value() != more.wholeBefore.has_value())
            return false; // kept as two steps: rare, and each undoes right
        if (m_scenes.isEmpty()) {
            m_scenes = more;
        } else if (m_scenes.wholeBefore) {
            if (more.wholeAfter)
                m_scenes.wholeAfter = more.wholeAfter;
        } else {
            for (const SceneSteps::Edit &e : more.edits) {
                // For a scene in both steps the older before stays and the newer after wins: A to
                // B followed by B to C becomes A to C.
                auto mine = std::find_if(m_scenes.edits.begin(), m_scenes.edits.end(),
                                         [&](const SceneSteps::Edit &m) { return m.before.id == e.before.id; });
                if (mine == m_scenes.edits.end())
                    m_scenes.edits.append(e);
                else
                    mine->after = e.after;
            }
        }
        m_after = next->m_after;
        return true;
    }
    void undo() override { put(m_before, false); }
    void redo() override
    {
        // QUndoStack::push() calls redo() at once, when the edit is already in place, so that
        // first call must do nothing.
        if (m_first) {
            m_first = false;
            return;
        }
        put(m_after, true);
    }

private:
    void put(ShowState state, bool forward)
    {
        state.scenes = m_scenes.applied(m_history->m_read().scenes, forward);
        // While this is set begin() and end() return early, so changes made by the apply callback
        // do not become a new step.
        m_history->m_applying = true;
        m_history->m_apply(state);
        m_history->m_applying = false;
    }

    EditHistory *m_history;
    ShowState m_before;
    ShowState m_after;
    SceneSteps m_scenes;
    QString m_key;
    bool m_first = true;
};

EditHistory::EditHistory(std::function<ShowState()> read, std::function<void(const ShowState &)> apply, QObject *parent)
    : QObject(parent), m_read(std::move(read)), m_apply(std::move(apply))
{
    // QUndoStack accepts a limit only while it is empty, so this comes before any push.
    m_stack.setUndoLimit(500);
    connect(&m_stack, &QUndoStack::indexChanged, this, &EditHistory::changed);
    connect(&m_stack, &QUndoStack::cleanChanged, this, &EditHistory::changed);
}

ShowState EditHistory::readRest() const
{
    ShowState state = m_read();
    state.scenes.clear();
    return state;
}

void EditHistory::begin(const QString &name, const QString &mergeKey)
{
    if (m_applying)
        return;
    // Nested calls only raise the depth; the outermost one fixes the starting state, the name and
    // the key, and each needs its own end().
    if (m_depth++ == 0) {
        m_before = readRest();
        m_scenes = {};
        m_name = name;
        m_key = mergeKey;
    }
}

void EditHistory::sceneChanging(qsizetype index, const ShowScene &before)
{
    if (!recording() || m_scenes.wholeBefore)
        return;
    for (const SceneSteps::Edit &e : std::as_const(m_scenes.edits))
        if (e.before.id == before.id)
            return; // the first "before" in this step is the one to go back to
    m_scenes.edits.append({index, before, {}});
}

void EditHistory::scenesChanging(const QList<ShowScene> &now)
{
    if (!recording() || m_scenes.wholeBefore)
        return;
    // Edits already noted in this step are rolled back in the copy, so the whole list is the one
    // from before the first of them.
    QList<ShowScene> before = now;
    for (auto e = m_scenes.edits.crbegin(); e != m_scenes.edits.crend(); ++e) {
        const qsizetype i = placeOf(before, e->index, e->before.id);
        if (i >= 0)
            before[i] = e->before;
    }
    m_scenes.edits.clear();
    m_scenes.wholeBefore = std::move(before);
}

void EditHistory::end()
{
    if (m_applying || m_depth == 0)
        return;
    if (--m_depth > 0)
        return;
    ShowState after = m_read();
    SceneSteps scenes = std::move(m_scenes);
    m_scenes = {};
    if (scenes.wholeBefore) {
        const QList<ShowScene> &was = *scenes.wholeBefore;
        bool sameOrder = was.size() == after.scenes.size();
        for (qsizetype i = 0; sameOrder && i < was.size(); ++i)
            sameOrder = was.at(i).id == after.scenes.at(i).id;
        if (sameOrder) {
            // The same scenes in the same order (a grid move, say): the ones edited.
            for (qsizetype i = 0; i < was.size(); ++i)
                if (!(was.at(i) == after.scenes.at(i)))
                    scenes.edits.append({i, was.at(i), after.scenes.at(i)});
            // Only now, since `was` refers to the list this destroys.
            scenes.wholeBefore.reset();
        } else {
            scenes.wholeAfter = after.scenes;
        }
    } else {
        for (SceneSteps::Edit &e : scenes.edits) {
            // The list may have shifted since the edit was noted; a scene that is gone gets -1 and
            // is dropped below.
            e.index = placeOf(after.scenes, e.index, e.before.id);
            if (e.index >= 0)
                e.after = after.scenes.at(e.index);
        }
        scenes.edits.removeIf([](const SceneSteps::Edit &e) { return e.index < 0 || e.before == e.after; });
    }
    // m_before was read without scenes, so they must go here too before the two states can be
    // compared.
    after.scenes.clear();
    if (scenes.isEmpty() && after == m_before)
        return;
    m_stack.push(new ShowStep(this, std::move(m_before), std::move(after), std::move(scenes), m_name, m_key));
    emit changed();
}

void EditHistory::undo()
{
    // Ignored while a step is open, as its starting state has already been taken.
    if (m_depth == 0)
        m_stack.undo();
}

void EditHistory::redo()
{
    if (m_depth == 0)
        m_stack.redo();
}
