/*
 * Loads the view settings once, then lets setters ignore unchanged values, store new ones and
 * signal. Zoom and buttons-only are also written to the preferences. Whether undo works is derived
 * from page and arrange mode, so both of their setters compare it before and after.
 */
#include "ViewSettings.h"

#include "Preferences.h"

#include <algorithm>
#include <cmath>

QString toText(Page page)
{
    return page == Page::show ? QStringLiteral("show") : QStringLiteral("editor");
}

std::optional<Page> pageFromText(const QString &text)
{
    if (text == u"editor")
        return Page::editor;
    if (text == u"show")
        return Page::show;
    return std::nullopt;
}

ViewSettings::ViewSettings(QObject *parent) : QObject(parent)
{
    // Set directly, because the setters would write the values just read back to the preferences.
    m_editorZoom = Preferences::editorZoom();
    m_showButtonsOnly = Preferences::showButtonsOnly();
    if (const auto page = Preferences::startPage())
        setPageText(*page);
    if (Preferences::contains(QStringLiteral("arrange")))
        m_arranging = Preferences::arrange();
}

void ViewSettings::setPage(Page page)
{
    if (page == m_page)
        return;
    // Taken before m_page changes. Going from the editor to the show page while arranging leaves
    // undo working, so only pageChanged() is sent.
    const bool undo = undoWorks();
    m_page = page;
    emit pageChanged();
    if (undoWorks() != undo)
        emit undoWorksChanged();
}

void ViewSettings::setPageText(const QString &page)
{
    if (const auto p = pageFromText(page))
        setPage(*p);
}

void ViewSettings::setEditorZoom(double zoom)
{
    if (zoom == m_editorZoom)
        return;
    m_editorZoom = zoom;
    Preferences::setEditorZoom(zoom);
    emit editorZoomChanged();
}

double ViewSettings::zoomStep(double zoom, double delta)
{
    // To tenths, halves away from zero, within 0.6 … 1.6.
    const double z = std::round((zoom + delta) * 10.0) / 10.0;
    // Rounding keeps repeated steps from drifting. At 1.6 a step in gives 1.7, clamped to 1.6,
    // which setEditorZoom() then ignores as unchanged.
    return std::clamp(z, 0.6, 1.6);
}

void ViewSettings::zoomIn()
{
    setEditorZoom(zoomStep(m_editorZoom, 0.1));
}
void ViewSettings::zoomOut()
{
    setEditorZoom(zoomStep(m_editorZoom, -0.1));
}
void ViewSettings::resetZoom()
{
    setEditorZoom(1.0);
}

void ViewSettings::setShowButtonsOnly(bool on)
{
    if (on == m_showButtonsOnly)
        return;
    m_showButtonsOnly = on;
    Preferences::setShowButtonsOnly(on);
    emit showButtonsOnlyChanged();
}

void ViewSettings::setArranging(bool on)
{
    if (on == m_arranging)
        return;
    const bool undo = undoWorks();
    m_arranging = on;
    emit arrangingChanged();
    if (undoWorks() != undo)
        emit undoWorksChanged();
}
