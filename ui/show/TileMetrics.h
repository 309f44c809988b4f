#pragma once

// Every measure of a show tile, from its size. Both faces scale with the tile so that a
// tile reads the same at 3 and at 8 columns; the table face also depends on how many
// route rows every tile reserves (the program, each aux output, and one for a cue when
// any scene of the show has one, so that rows line up across tiles).

#include <QObject>
#include <QtQml/qqmlregistration.h>

class TileMetrics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // --- inputs ---
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY inputsChanged)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY inputsChanged)
    Q_PROPERTY(int auxCount READ auxCount WRITE setAuxCount NOTIFY inputsChanged)
    Q_PROPERTY(bool anySceneHasCue READ anySceneHasCue WRITE setAnySceneHasCue NOTIFY inputsChanged)

    // --- button face ---
    Q_PROPERTY(qreal buttonMargin READ buttonMargin NOTIFY metricsChanged) // F
    Q_PROPERTY(qreal buttonBadge READ buttonBadge NOTIFY metricsChanged)   // G
    Q_PROPERTY(qreal buttonTitle READ buttonTitle NOTIFY metricsChanged)   // T
    Q_PROPERTY(qreal buttonSymbol READ buttonSymbol NOTIFY metricsChanged) // S

    // --- table face ---
    Q_PROPERTY(qreal rowSpacing READ rowSpacing NOTIFY metricsChanged)     // Z
    Q_PROPERTY(qreal tableMargin READ tableMargin NOTIFY metricsChanged)   // P
    Q_PROPERTY(int routeRows READ routeRows NOTIFY metricsChanged)         // n
    Q_PROPERTY(qreal tableTitle READ tableTitle NOTIFY metricsChanged)     // C
    Q_PROPERTY(qreal tableBadge READ tableBadge NOTIFY metricsChanged)     // s
    Q_PROPERTY(qreal headerHeight READ headerHeight NOTIFY metricsChanged) // D
    Q_PROPERTY(qreal rowHeight READ rowHeight NOTIFY metricsChanged)       // E
    Q_PROPERTY(qreal rowFont READ rowFont NOTIFY metricsChanged)           // F
    // The column heads' font: small capitals, yet never below a readable size.
    Q_PROPERTY(qreal headFont READ headFont NOTIFY metricsChanged)
    // The least font size any text of a face shrinks to.
    Q_PROPERTY(qreal leastFont READ leastFont CONSTANT)

    // --- both faces ---
    Q_PROPERTY(qreal frameWidth READ frameWidth NOTIFY metricsChanged)
    Q_PROPERTY(qreal moveBadge READ moveBadge NOTIFY metricsChanged)
    // The drag preview: the face at most 220 × 160.
    Q_PROPERTY(qreal previewWidth READ previewWidth NOTIFY metricsChanged)
    Q_PROPERTY(qreal previewHeight READ previewHeight NOTIFY metricsChanged)

public:
    explicit TileMetrics(QObject *parent = nullptr);

    qreal width() const { return m_w; }
    void setWidth(qreal w);
    qreal height() const { return m_h; }
    void setHeight(qreal h);
    int auxCount() const { return m_auxCount; }
    void setAuxCount(int count);
    bool anySceneHasCue() const { return m_anyCue; }
    void setAnySceneHasCue(bool on);

    qreal buttonMargin() const;
    qreal buttonBadge() const;
    qreal buttonTitle() const;
    qreal buttonSymbol() const;

    qreal rowSpacing() const;
    qreal tableMargin() const;
    int routeRows() const;
    qreal tableTitle() const;
    qreal tableBadge() const;
    qreal headerHeight() const;
    qreal rowHeight() const;
    qreal rowFont() const;
    qreal headFont() const;
    static qreal leastFont() { return leastRowFont; }

    // The least readable sizes of the fonts on a face.
    static constexpr qreal leastRowFont = 9;
    static constexpr qreal leastHeadFont = 9;
    // The least height at which a table face of that width shows all its n route rows
    // at the least readable font.
    static qreal tableHeightFor(qreal width, int routeRows);

    qreal frameWidth() const;
    qreal moveBadge() const;
    qreal previewWidth() const;
    qreal previewHeight() const;

signals:
    void inputsChanged();
    void metricsChanged();

private:
    void changed();
    static qreal rowHeightFor(qreal w, qreal h, int routeRows);

    qreal m_w = 0;
    qreal m_h = 0;
    int m_auxCount = 0;
    bool m_anyCue = false;
};
