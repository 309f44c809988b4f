#pragma once

// GO: the running order's Qt shell. Feeds RunningOrder the show's running order, every
// fire that went out (from any way in), what went on air, the link's loss and the time;
// fires what it names through the desk; keeps one timer for the auto-follow countdown;
// and, when the operator wants it, puts "Als Nächstes" on the switcher's preview bus
// once no mix of this program runs. Main thread only.

#include "AppModel.h"
#include "FireRecord.h"
#include "RunningOrder.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>

class GoControl : public QObject
{
    Q_OBJECT
    // "Als Nächstes" and the one after it (scene ids as text; empty at the end).
    Q_PROPERTY(QString nextId READ nextId NOTIFY changed)
    Q_PROPERTY(QString afterId READ afterId NOTIFY changed)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The place of "Als Nächstes" in the running order, from 1 (count + 1 at the end).
    Q_PROPERTY(int place READ place NOTIFY changed)
    // "Jetzt": the scene fired last while it is on air, and since when (ms since 1970,
    // 0 while its switching is not confirmed).
    Q_PROPERTY(QString nowId READ nowId NOTIFY changed)
    Q_PROPERTY(double nowSince READ nowSince NOTIFY changed)
    // The auto-follow countdown's end (ms since 1970; 0: none runs).
    Q_PROPERTY(double countdownEnd READ countdownEnd NOTIFY changed)
    // The last GO's word, when it fired nothing ("Ende des Ablaufs", why it could not).
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // Editor or arrange mode (set by the show page): auto-follow neither runs nor starts.
    Q_PROPERTY(bool suspended READ suspended WRITE setSuspended NOTIFY changed)
    // The preference "previewNext": "Als Nächstes" on the preview bus.
    Q_PROPERTY(bool previewNext READ previewNext WRITE setPreviewNext NOTIFY previewNextChanged)

public:
    static constexpr const char *previewKey = "previewNext";

    explicit GoControl(AppModel *model, QObject *parent = nullptr);

    enum class Outcome { fired, refused, end, bounce };
    struct Result
    {
        Outcome outcome = Outcome::end;
        AppModel::Press press;
        QString text; // German, when nothing went out
    };
    // A GO press: fires "Als Nächstes" (trigger go, or remoteGo over the interface).
    Result go(FireTrigger::Kind kind);
    Q_INVOKABLE bool go() { return go(FireTrigger::Kind::go).outcome == Outcome::fired; }
    Q_INVOKABLE bool stepForward();
    Q_INVOKABLE bool stepBack();
    // Escape: the countdown ends.
    Q_INVOKABLE void stop();

    QString nextId() const;
    QString afterId() const;
    bool atEnd() const { return !m_core.next(); }
    int count() const { return int(m_core.order().size()); }
    int place() const { return m_core.pointer() + 1; }
    QString nowId() const;
    double nowSince() const;
    double countdownEnd() const;
    QString message() const { return m_message; }
    bool suspended() const { return m_core.suspended(); }
    void setSuspended(bool on);
    bool previewNext() const { return m_previewNext; }
    void setPreviewNext(bool on);

    const RunningOrder &core() const { return m_core; }
    // The show numbers of the running order, and of "Als Nächstes" (none at the end).
    QList<int> orderNumbers() const;
    std::optional<int> nextNumber() const;

signals:
    void changed();
    void previewNextChanged();

private:
    void takeOrder();
    void fired(const QUuid &scene);
    void fireChanged(const FireRecord &record);
    void linkChanged();
    void armTimer();
    void countdownEnded();
    void setMessage(const QString &text);
    Result fireNext(const QUuid &scene, FireTrigger::Kind kind);
    void wantPreview();
    void sendPreview();
    static qint64 now();

    AppModel *m_model;
    RunningOrder m_core;
    QTimer m_countdown;
    QTimer m_previewCheck;
    QString m_message;
    std::optional<QUuid> m_onAirScene; // confirmed, with its time
    qint64 m_onAirAt = 0;              // ms since 1970
    quint64 m_onAirSerial = 0;
    bool m_previewNext = false;
    std::optional<quint16> m_previewSent;
    bool m_firing = false; // a fire of this shell's own is going out
};
