// Firing scenes, readiness and the live state, the switcher's ready call and single routes.

#include "AppModel.h"
#include "AppModelSupport.h"

#include "ATEMConnection.h"
#include "EditHistory.h"
#include "RolavoClient.h"

#include "Preferences.h"

#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

using namespace AppModelSupport;

// ---------------------------------------------------------------- start options

void AppModel::applyStartOptions()
{
    if (const auto page = Preferences::startPage())
        setPage(*pageFromText(*page));
    if (Preferences::contains(QStringLiteral("arrange")))
        setArranging(Preferences::arrange());

    // The number counts from 1 in show order, so 2 means the second scene. The order is read when
    // the timer fires, after the 4 s, and a number beyond the list then does nothing.
    const int n = Preferences::fireScene();
    if (n > 0) {
        // The context object holds the model weakly: no model, no firing.
        // A precise timer: a coarse one may fire up to 5 % before the 4 s.
        QTimer::singleShot(4000, Qt::PreciseTimer, this, [this, n] {
            const QList<ShowScene> order = showOrder();
            if (n > order.size())
                return;
            const bool result = fire(order.at(n - 1));
            std::printf("fireScene %d: %s\n", n, result ? "true" : "false");
            std::fflush(stdout);
        });
    }

    // A host from the preferences wins over the stored one and replaces it on disk before the
    // connection starts.
    if (const auto host = Preferences::connectHost()) {
        setLastHost(*host);
        save();
        m_atem->connectTo(*host);
    } else if (m_lastHost) {
        m_atem->connectTo(*m_lastHost);
    }
}

// ---------------------------------------------------------------- firing

bool AppModel::fire(const ShowScene &scene)
{
    // The cue goes out first; its outcome shows in the cue client's message.
    if (scene.rolavoCue)
        m_rolavo->play(*scene.rolavoCue);
    // A scene with no switcher part ends here, and having a cue already counts as success.
    if (!scene.switches())
        return scene.hasCue();

    // At least one output is assumed, even when the count is 0. Routes to outputs the switcher
    // neither counts nor reports are dropped: with a count of 1 and nothing reported, routes for 0
    // and 3 send only 0.
    const int outputs = std::max(m_auxCount, 1);
    const AuxMap &reported = m_atem->aux();
    QMap<int, quint16> aux;
    for (auto it = scene.aux.cbegin(); it != scene.aux.cend(); ++it)
        if (it.key() < outputs || reported.contains(it.key()))
            aux.insert(it.key(), it.value());

    const bool sent = m_atem->perform(scene.program, scene.transition, aux);
    // True can also mean that just the cue was requested while the switcher took nothing.
    return sent || scene.hasCue();
}

bool AppModel::canFire(const ShowScene &scene) const
{
    if (!scene.switches() && !scene.hasCue())
        return false;
    // One working link is enough for a scene that has both parts, since fire() handles each part
    // separately.
    if (m_atem->status().kind == LinkStatus::connected)
        return true;
    return scene.hasCue() && m_rolavo->online();
}

bool AppModel::isLive(const ShowScene &scene) const
{
    // The cue decides only for scenes without a switcher part; otherwise the switcher's state
    // alone counts.
    if (!scene.switches())
        return scene.hasCue() && m_rolavo->isOnAir(scene.rolavoCue);
    if (m_atem->status().kind != LinkStatus::connected)
        return false;
    if (scene.program && m_atem->program() != scene.program)
        return false;
    const AuxMap &reported = m_atem->aux();
    for (auto it = scene.aux.cbegin(); it != scene.aux.cend(); ++it) {
        const auto r = reported.constFind(it.key());
        // An output the switcher has not reported cannot confirm its route, so the scene is not
        // live.
        if (r == reported.constEnd() || *r != it.value())
            return false;
    }
    return true;
}

void AppModel::mixerReady()
{
    QList<ATEMSource> known;
    for (const ATEMSource &s : m_atem->sources()) // a map: already sorted by id
        if (inCatalog(s.id))
            known.append(s);
    // An empty result keeps the sources remembered from before.
    if (!known.isEmpty())
        setKnownSources(known);
    // Keys start at 0 and the map is sorted, so the highest key plus one is the count: keys 0 and
    // 2 give 3.
    if (!m_atem->aux().isEmpty())
        setAuxCount(m_atem->aux().lastKey() + 1);
    save();
}

void AppModel::setRoute(const QUuid &id, const QString &row, std::optional<quint16> source)
{
    // The scope closes on each return below; if nothing changed by then, no undo step is recorded.
    EditScope step(m_history, QStringLiteral("Quelle ändern"));
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    // Work on a copy, so a rejected row leaves the stored scene as it was.
    ShowScene s = m_scenes.at(i);
    if (row == u"prg") {
        s.program = source;
    } else if (row.startsWith(u"aux")) {
        static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
        const QString rest = row.mid(3);
        bool ok = false;
        const int n = rest.toInt(&ok);
        // The pattern demands digits with an optional sign, and toInt adds the range check. "aux2"
        // gives output 2; plain "aux" and "aux99999999999" are refused.
        if (!number.match(rest).hasMatch() || !ok)
            return;
        if (source)
            s.aux.insert(n, *source);
        else
            s.aux.remove(n);
    } else {
        return;
    }
    updateScene(s);
}

QString AppModel::rolavoTitle(const ShowScene &scene) const
{
    // The client's current label comes before the title stored in the scene, which serves when the
    // cue is not in the list.
    if (scene.rolavoCue) {
        for (const RolavoCue &cue : m_rolavo->cues())
            if (cue.id == *scene.rolavoCue)
                return cue.label();
    }
    return scene.rolavoTitle.value_or(QStringLiteral("Cue"));
}
