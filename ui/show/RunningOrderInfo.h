#pragma once

// What the show page's running-order strip says: „Jetzt“ (the scene fired last while on
// air), „Als Nächstes“ with its symbol, what it switches and its cue, and the one after
// it; its place in the order and whether the order is at its end. Follows the desk's GO
// control, the show and the names of sources.

#include "AppModel.h"
#include "Binding.h"
#include "GoControl.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class RunningOrderInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(GoControl *go READ go NOTIFY modelChanged)
    Q_PROPERTY(bool hasNow READ hasNow NOTIFY changed)
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY changed)
    Q_PROPERTY(QString nowIcon READ nowIcon NOTIFY changed)
    Q_PROPERTY(QColor nowTint READ nowTint NOTIFY changed)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY changed)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed)
    Q_PROPERTY(QString nextIcon READ nextIcon NOTIFY changed)
    Q_PROPERTY(QColor nextTint READ nextTint NOTIFY changed)
    // "Program: Kamera 1 · HDMI Out 1: Folien" (what it switches), empty when nothing.
    Q_PROPERTY(QString nextRoutes READ nextRoutes NOTIFY changed)
    // The cue's label, empty without a cue.
    Q_PROPERTY(QString nextCue READ nextCue NOTIFY changed)
    // „weiter nach N s“ of „Jetzt“, for the countdown's label; 0 without.
    Q_PROPERTY(int nowFollowSeconds READ nowFollowSeconds NOTIFY changed)
    Q_PROPERTY(QString afterTitle READ afterTitle NOTIFY changed)
    // "3 / 25" ("Ende" past the last).
    Q_PROPERTY(QString placeText READ placeText NOTIFY changed)

public:
    explicit RunningOrderInfo(QObject *parent = nullptr) : QObject(parent) {}
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);
    GoControl *go() const { return m_model ? m_model->go() : nullptr; }

    bool hasNow() const { return !m_nowTitle.isEmpty(); }
    QString nowTitle() const { return m_nowTitle; }
    QString nowIcon() const { return m_nowIcon; }
    QColor nowTint() const { return m_nowTint; }
    bool atEnd() const { return m_atEnd; }
    QString nextTitle() const { return m_nextTitle; }
    QString nextIcon() const { return m_nextIcon; }
    QColor nextTint() const { return m_nextTint; }
    QString nextRoutes() const { return m_nextRoutes; }
    QString nextCue() const { return m_nextCue; }
    int nowFollowSeconds() const { return m_nowFollow; }
    QString afterTitle() const { return m_afterTitle; }
    QString placeText() const { return m_placeText; }

signals:
    void modelChanged();
    void changed();

private:
    void update();

    Binding<AppModel> m_model;
    QString m_nowTitle, m_nowIcon, m_nextTitle, m_nextIcon, m_nextRoutes, m_nextCue, m_afterTitle, m_placeText;
    QColor m_nowTint, m_nextTint;
    bool m_atEnd = true;
    int m_nowFollow = 0;
};
