#pragma once

// The sources a show tile's row chooser offers, with their display names: for the
// program row only the switcher inputs below 7000, for an aux row every choice. The
// list is fixed, but an entry the connected (or last connected) switcher does not have
// is marked: firing it would be ignored by the switcher. One object serves every tile
// of the page and follows the names as they change.

#include "AppModel.h"
#include "Binding.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ShowSourceChoices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY modelChanged)
    // Lists of {id, name, missing, label}, in the order of the model's choices but those
    // the switcher has first: `missing` when the switcher does not have the source,
    // `label` the entry's text.
    Q_PROPERTY(QVariantList program READ program NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList aux READ aux NOTIFY choicesChanged)
    // Counts the changes of the lists: a binding that asks `lacks` reads it, so that it
    // follows them without converting a list.
    Q_PROPERTY(int revision READ revision NOTIFY choicesChanged)

public:
    explicit ShowSourceChoices(QObject *parent = nullptr);

    // Program takes only ids below this (no aux-only sources such as 10010 or 9001).
    static constexpr int programBelow = 7000;
    AppModel *model() const { return m_model; }
    static QString missingSuffix() { return QStringLiteral(" (nicht am Mischer)"); }
    void setModel(AppModel *model);

    QVariantList program() const { return m_program; }
    QVariantList aux() const { return m_aux; }
    int revision() const { return m_revision; }
    // Whether the switcher lacks the source `id` (an int, or null for none).
    Q_INVOKABLE bool lacks(const QVariant &id) const;

signals:
    void modelChanged();
    void choicesChanged();

private:
    void update();

    Binding<AppModel> m_model;
    QVariantList m_program;
    QVariantList m_aux;
    QSet<int> m_lacking;
    int m_revision = 0;
};
