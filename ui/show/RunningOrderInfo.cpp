/*
 * Turns the board's scenes and the GO control's position into the texts, icons and colours of the
 * strip. setModel() ties update() to the signals of both and then runs it once by hand. update()
 * works out all derived members from scratch and emits changed() only when the outcome differs
 * from before, so a burst of board signals costs the bindings nothing.
 */
#include "RunningOrderInfo.h"

#include "Palette.h"
#include "SceneBoard.h"
#include "SourceCatalog.h"

#include <tuple>

void RunningOrderInfo::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    if (model) {
        m_model.connect(model->go(), &GoControl::changed, this, &RunningOrderInfo::update);
        // The board's rows carry titles, routes and cue labels, and follow names too.
        m_model.connect(model->board(), &SceneBoard::scenesChanged, this, &RunningOrderInfo::update);
        m_model.connect(model->board(), &SceneBoard::rowsChanged, this, &RunningOrderInfo::update);
    }
    // go() is notified by this signal too, so the new control is announced before the values taken
    // from it. The direct update() is needed because the connections report later changes only;
    // with a null model it clears the strip.
    emit modelChanged();
    update();
}

void RunningOrderInfo::update()
{
    // `now` holds references and `old` holds copies, so once the members are refilled the two
    // compare new values with former ones. The copies must be taken before the reset below. A
    // member left out of both lists would change without a signal.
    const auto now = std::tie(m_nowTitle, m_nowIcon, m_nowTint, m_atEnd, m_nextTitle, m_nextIcon, m_nextTint,
                              m_nextRoutes, m_nextCue, m_afterTitle, m_placeText, m_nowFollow);
    const auto old = std::make_tuple(m_nowTitle, m_nowIcon, m_nowTint, m_atEnd, m_nextTitle, m_nextIcon, m_nextTint,
                                     m_nextRoutes, m_nextCue, m_afterTitle, m_placeText, m_nowFollow);
    m_nowTitle = m_nowIcon = m_nextTitle = m_nextIcon = m_nextRoutes = m_nextCue = m_afterTitle = m_placeText = {};
    m_nowTint = m_nextTint = QColor();
    m_atEnd = true;
    m_nowFollow = 0;
    if (AppModel *model = m_model.get()) {
        const SceneBoard *board = model->board();
        const GoControl *go = model->go();
        const auto title = [board](const ShowScene &s) { return board->row(s.id)->title; };
        if (const auto id = board->lastFired(); id) {
            if (const auto s = board->scene(*id)) {
                m_nowTitle = title(*s);
                m_nowIcon = s->icon;
                m_nowTint = Palette::color(s->color);
                if (const auto e = go->core().entry(*id); e && e->followSeconds)
                    m_nowFollow = *e->followSeconds;
            }
        }
        // The end flag falls only when the next id is also found on the board; otherwise the place
        // reads "Ende".
        if (const auto id = go->core().next()) {
            if (const auto s = board->scene(*id)) {
                m_atEnd = false;
                m_nextTitle = title(*s);
                m_nextIcon = s->icon;
                m_nextTint = Palette::color(s->color);
                const SceneBoard::Row *row = board->row(*id);
                // Joined from parts, so a scene with outputs but no program gets no leading
                // separator.
                QStringList parts;
                if (s->program)
                    parts << QStringLiteral("Program: ") + model->sources()->name(*s->program);
                for (auto it = s->aux.cbegin(); it != s->aux.cend(); ++it)
                    parts << model->sources()->auxName(it.key()) + QStringLiteral(": ")
                                 + model->sources()->name(it.value());
                m_nextRoutes = parts.join(QStringLiteral(" · "));
                if (s->hasCue())
                    m_nextCue = row->cueLabel;
            }
        }
        if (const auto id = go->core().afterNext()) {
            if (const auto s = board->scene(*id))
                m_afterTitle = title(*s);
        }
        m_placeText = m_atEnd ? QStringLiteral("Ende") : QStringLiteral("%1 / %2").arg(go->place()).arg(go->count());
    }
    if (now != old)
        emit changed();
}
