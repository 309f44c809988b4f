#pragma once

// How the window shows the show, as opposed to what the show holds: the page, the
// editor's zoom, the show page's buttons-only face and arrange mode. Zoom and
// buttons-only are preferences and survive a restart; the start options "page" and
// "arrange" set the first two of the others. Never written to the show file.

#include <QObject>
#include <QString>

#include <optional>

// Which of the two main pages the window shows.
enum class Page { editor, show };
QString toText(Page page);
std::optional<Page> pageFromText(const QString &text);

class ViewSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString page READ pageText WRITE setPageText NOTIFY pageChanged)
    Q_PROPERTY(double editorZoom READ editorZoom WRITE setEditorZoom NOTIFY editorZoomChanged)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY editorZoomChanged)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY editorZoomChanged)
    Q_PROPERTY(bool showButtonsOnly READ showButtonsOnly WRITE setShowButtonsOnly NOTIFY showButtonsOnlyChanged)
    Q_PROPERTY(bool arranging READ arranging WRITE setArranging NOTIFY arrangingChanged)
    Q_PROPERTY(bool undoWorks READ undoWorks NOTIFY undoWorksChanged)

public:
    // Reads the preferences and the start options.
    explicit ViewSettings(QObject *parent = nullptr);

    Page page() const { return m_page; }
    void setPage(Page page);
    QString pageText() const { return toText(m_page); }
    void setPageText(const QString &page);

    double editorZoom() const { return m_editorZoom; }
    void setEditorZoom(double zoom); // writes the preference
    bool canZoomIn() const { return m_editorZoom < 1.599; }
    bool canZoomOut() const { return m_editorZoom > 0.601; }
    // Zoom in or out by `delta` from `zoom`: to tenths, within 0.6 … 1.6.
    static double zoomStep(double zoom, double delta);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void resetZoom();

    bool showButtonsOnly() const { return m_showButtonsOnly; }
    void setShowButtonsOnly(bool on); // writes the preference
    bool arranging() const { return m_arranging; }
    void setArranging(bool on);
    // Whether undo and redo may change the show here: in the editor and in arrange mode.
    // On the show page otherwise they never do, so that no key and no scene number of
    // the control interface comes to mean another scene in the middle of a show.
    bool undoWorks() const { return m_page == Page::editor || m_arranging; }

signals:
    void pageChanged();
    void editorZoomChanged();
    void showButtonsOnlyChanged();
    void arrangingChanged();
    void undoWorksChanged();

private:
    Page m_page = Page::editor;
    double m_editorZoom = 1.0;
    bool m_showButtonsOnly = false;
    bool m_arranging = false;
};
