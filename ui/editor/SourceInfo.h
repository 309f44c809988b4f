#pragma once

// What a chip shows for one source: its display name and symbol, following renames
// and the switcher. sourceId −1 is no source.

#include "AppModel.h"
#include "Binding.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class SourceInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY inputChanged)
    Q_PROPERTY(int sourceId READ sourceId WRITE setSourceId NOTIFY inputChanged)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)

public:
    explicit SourceInfo(QObject *parent = nullptr) : QObject(parent) {}
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);
    int sourceId() const { return m_id; }
    void setSourceId(int id);

    QString name() const { return m_name; }
    QString icon() const { return m_icon; }

signals:
    void inputChanged();
    void changed();

private:
    void update();

    Binding<AppModel> m_model;
    int m_id = -1;
    QString m_name;
    QString m_icon;
};
