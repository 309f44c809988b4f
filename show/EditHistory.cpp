#include "EditHistory.h"

#include <QUndoCommand>

// One step: the state before and after. Pushing it applies nothing, the edit is done.
class ShowStep : public QUndoCommand
{
public:
    ShowStep(EditHistory *history, ShowState before, ShowState after, const QString &name, const QString &key)
        : QUndoCommand(name), m_history(history), m_before(std::move(before)), m_after(std::move(after)), m_key(key)
    {}

    int id() const override { return m_key.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const ShowStep *>(other);
        if (next->m_key != m_key)
            return false;
        m_after = next->m_after;
        return true;
    }
    void undo() override { put(m_before); }
    void redo() override
    {
        if (m_first) {
            m_first = false;
            return;
        }
        put(m_after);
    }

private:
    void put(const ShowState &state)
    {
        m_history->m_applying = true;
        m_history->m_apply(state);
        m_history->m_applying = false;
    }

    EditHistory *m_history;
    ShowState m_before;
    ShowState m_after;
    QString m_key;
    bool m_first = true;
};

EditHistory::EditHistory(std::function<ShowState()> read, std::function<void(const ShowState &)> apply, QObject *parent)
    : QObject(parent), m_read(std::move(read)), m_apply(std::move(apply))
{
    m_stack.setUndoLimit(500);
    connect(&m_stack, &QUndoStack::indexChanged, this, &EditHistory::changed);
    connect(&m_stack, &QUndoStack::cleanChanged, this, &EditHistory::changed);
}

void EditHistory::begin(const QString &name, const QString &mergeKey)
{
    if (m_applying)
        return;
    if (m_depth++ == 0) {
        m_before = m_read();
        m_name = name;
        m_key = mergeKey;
    }
}

void EditHistory::end()
{
    if (m_applying || m_depth == 0)
        return;
    if (--m_depth > 0)
        return;
    ShowState after = m_read();
    if (after == m_before)
        return;
    m_stack.push(new ShowStep(this, std::move(m_before), std::move(after), m_name, m_key));
    emit changed();
}

void EditHistory::undo()
{
    if (m_depth == 0)
        m_stack.undo();
}

void EditHistory::redo()
{
    if (m_depth == 0)
        m_stack.redo();
}
