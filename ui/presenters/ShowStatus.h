#pragma once

// What the show page says about the switcher and the cue application: the connection
// banner and the status strip's tiles (program, preview, one per aux output, and
// whether the cue tile is there). Follows the model, the switcher link and the cue
// client as they publish.

#include "AppModel.h"
#include "Binding.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>


class ShowStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY modelChanged)
    // The banner over the page while the switcher is not connected.
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY statusChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY statusChanged)
    // Display names of what the switcher has on air, "–" when it reports nothing.
    Q_PROPERTY(QString programName READ programName NOTIFY statusChanged)
    Q_PROPERTY(QString previewName READ previewName NOTIFY statusChanged)
    // One {label, value} per aux output: the output's name in upper case and its source.
    Q_PROPERTY(QVariantList auxTiles READ auxTiles NOTIFY statusChanged)
    // The cue tile shows while the cue application answers or any scene has a cue.
    Q_PROPERTY(bool cueTileVisible READ cueTileVisible NOTIFY statusChanged)

public:
    explicit ShowStatus(QObject *parent = nullptr);
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);

    bool bannerVisible() const { return m_bannerVisible; }
    QString bannerText() const { return m_bannerText; }
    QString programName() const { return m_programName; }
    QString previewName() const { return m_previewName; }
    QVariantList auxTiles() const { return m_auxTiles; }
    bool cueTileVisible() const { return m_cueTileVisible; }

signals:
    void modelChanged();
    void statusChanged();

private:
    void update();

    Binding<AppModel> m_model;
    bool m_bannerVisible = false;
    QString m_bannerText;
    QString m_programName;
    QString m_previewName;
    QVariantList m_auxTiles;
    bool m_cueTileVisible = false;
};
