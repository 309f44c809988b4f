#pragma once

// The Qt shell around FireFate: feeds it the link's published state, the cue client's
// answers and the time, keeps one timer for the core's next deadline, and words the
// outcomes in German (with the desk's names of sources and outputs). Main thread only.

#include "FireFate.h"
#include "FireRecord.h"
#include "SwitcherTypes.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <optional>

class ATEMConnection;
class RolavoClient;
class SourceCatalog;

class FireWatch : public QObject
{
    Q_OBJECT

public:
    // How the tile shows a fire's note.
    enum class Tone { none, info, wait, fail };

    // The reasons name sources and outputs as the catalog does.
    FireWatch(ATEMConnection *atem, RolavoClient *rolavo, const SourceCatalog *names, QObject *parent = nullptr);

    // Sends a fire's switching (the cue has been asked for by the caller) and starts
    // watching it; the fire before stops being watched. Returns the record as it stands
    // at once: its parts say what went out.
    FireRecord fire(FireRecord record, std::optional<quint16> program, SceneTransition transition,
                    const QMap<int, quint16> &aux);

    // The tile's note on the last fire, when it is this scene's; else empty.
    QString warning(const QUuid &scene) const;
    Tone tone(const QUuid &scene) const;
    // The scene the note is about (null without a note).
    QUuid noteScene() const { return m_noteScene; }
    // The last fire as it stands, if any.
    const FireRecord *last() const { return m_fate.last(); }
    bool mixRunning() const { return m_fate.mixRunning(); }
    bool holding() const { return m_fate.holding(); }

    // German: why the switching was not (yet) taken.
    QString causeText(FireRecord::Cause cause, int id) const;
    // The tile's lines for a record: failures, waiting, late takes, cue-only.
    QString noteFor(const FireRecord &record) const;

signals:
    // Something about a fire changed; the record is worded (reason set).
    void changed(const FireRecord &record);
    // A line for the as-run log: once when both parts have an outcome, and once more
    // for a take that lands after it was said not to be taken.
    void settled(const FireRecord &record);
    // warning() or tone() may answer differently now.
    void warningChanged();

private:
    FireFate::Mirror mirror() const;
    void feedMirror();
    void drain();
    FireRecord worded(FireRecord record) const;
    // The link's clock: the switcher's "heard" times are on it too.
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    ATEMConnection *m_atem;
    RolavoClient *m_rolavo;
    const SourceCatalog *m_names;
    FireFate m_fate;
    QTimer m_timer;
    QSet<quint16> m_sourceIds;
    QString m_note;
    Tone m_tone = Tone::none;
    QUuid m_noteScene;
};
