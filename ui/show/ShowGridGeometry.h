#pragma once

// The measures of the show grid for the area it is given: how many columns and rows,
// whether it is compact, the gaps, and the size and place of every cell. QML binds the
// inputs and lays the cells out from the outputs; nothing here knows about scenes.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class ShowGridGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // --- inputs ---
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY inputsChanged)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY inputsChanged)
    Q_PROPERTY(int showColumns READ showColumns WRITE setShowColumns NOTIFY inputsChanged)
    // Rows the scenes occupy (without the extra row of arrange mode).
    Q_PROPERTY(int gridRows READ gridRows WRITE setGridRows NOTIFY inputsChanged)
    Q_PROPERTY(bool arranging READ arranging WRITE setArranging NOTIFY inputsChanged)
    // The face the tiles show, and the route rows of a table face: each sets the least
    // cell size at which its text stays readable (the grid scrolls beyond that).
    Q_PROPERTY(Face face READ face WRITE setFace NOTIFY inputsChanged)
    Q_PROPERTY(int routeRows READ routeRows WRITE setRouteRows NOTIFY inputsChanged)
    // --- outputs ---
    Q_PROPERTY(int columns READ columns NOTIFY geometryChanged)
    Q_PROPERTY(int rows READ rows NOTIFY geometryChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY geometryChanged)
    Q_PROPERTY(qreal spacing READ spacing NOTIFY geometryChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY geometryChanged)
    Q_PROPERTY(qreal cellWidth READ cellWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal cellHeight READ cellHeight NOTIFY geometryChanged)
    // The block of cells, centred in the area (it may overflow a tiny area).
    Q_PROPERTY(qreal blockWidth READ blockWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal blockHeight READ blockHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal originX READ originX NOTIFY geometryChanged)
    Q_PROPERTY(qreal originY READ originY NOTIFY geometryChanged)

public:
    enum Face {
        Bare,    // no face: only the floors of 20 × 18
        Buttons, // the button face
        Table,   // the table face
    };
    Q_ENUM(Face)

    explicit ShowGridGeometry(QObject *parent = nullptr);

    // The least cell widths at which a face's title and routes stay readable. A table
    // face this wide shows "Media Player 1" in its chooser and "Webcam Out" as its
    // output at the least font, uncut; narrower, the grid scrolls sideways instead.
    static constexpr qreal leastButtonWidth = 96;
    static constexpr qreal leastButtonHeight = 72;
    static constexpr qreal leastTableWidth = 190;

    // Below this width the grid is compact (smaller gaps and margins).
    static constexpr qreal compactBelow = 600;

    qreal width() const { return m_width; }
    void setWidth(qreal w);
    qreal height() const { return m_height; }
    void setHeight(qreal h);
    int showColumns() const { return m_showColumns; }
    void setShowColumns(int columns);
    int gridRows() const { return m_gridRows; }
    void setGridRows(int rows);
    bool arranging() const { return m_arranging; }
    void setArranging(bool on);
    Face face() const { return m_face; }
    void setFace(Face face);
    int routeRows() const { return m_routeRows; }
    void setRouteRows(int rows);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    bool compact() const { return m_compact; }
    qreal spacing() const { return m_spacing; }
    qreal margin() const { return m_margin; }
    qreal cellWidth() const { return m_cellWidth; }
    qreal cellHeight() const { return m_cellHeight; }
    qreal blockWidth() const { return m_columns * m_cellWidth + (m_columns - 1) * m_spacing; }
    qreal blockHeight() const { return m_rows * m_cellHeight + (m_rows - 1) * m_spacing; }
    qreal originX() const { return (m_width - blockWidth()) / 2; }
    qreal originY() const { return (m_height - blockHeight()) / 2; }

signals:
    void inputsChanged();
    void geometryChanged();

private:
    void update();

    qreal m_width = 0;
    qreal m_height = 0;
    int m_showColumns = 4;
    int m_gridRows = 1;
    bool m_arranging = false;
    Face m_face = Bare;
    int m_routeRows = 1;

    int m_columns = 1;
    int m_rows = 1;
    bool m_compact = true;
    qreal m_spacing = 8;
    qreal m_margin = 10;
    qreal m_cellWidth = 20;
    qreal m_cellHeight = 18;
};
