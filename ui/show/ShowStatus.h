#pragma once

// What the show page says about the switcher and the cue application: the connection
// banner, the status strip's tiles (program, preview, one per aux output, and whether
// the cue tile is there) and the page's brief notes. Follows the model, the switcher
// link and the cue client as they publish.
//
// When the link to a switcher drops, the strip keeps what that switcher last showed,
// marked stale: an operator must never read an old program as the current one, and
// must not lose it either. The values turn current again when the link is back.

#include "AppModel.h"
#include "Binding.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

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
    Q_PROPERTY(QVariantList auxTiles READ auxTiles NOTIFY auxTilesChanged)
    // How many: the strip makes its aux tiles by this, so a new source on an output
    // changes a tile's text and makes no tile anew.
    Q_PROPERTY(int auxCount READ auxCount NOTIFY auxCountChanged)
    // The cue tile shows while the cue application answers or any scene has a cue.
    Q_PROPERTY(bool cueTileVisible READ cueTileVisible NOTIFY statusChanged)
    // The values above are what the switcher showed before its link dropped.
    Q_PROPERTY(bool stale READ stale NOTIFY statusChanged)
    // "zuletzt gesehen 21:58:03" while stale, else empty.
    Q_PROPERTY(QString staleText READ staleText NOTIFY statusChanged)
    // A brief note for the page (a refused fire, the link back); empty when none.
    // `noteTone`: "error", "warn" or "ok".
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(QString noteTone READ noteTone NOTIFY noteChanged)
    // The strip's still item: shown while stills the desk put on the switcher are missing
    // or being loaded again. `stillsText` "1 Standbild fehlt" (or the reload's progress),
    // `stillsLine` the whole item as read aloud, `stillsFiles` which ones (tooltip).
    Q_PROPERTY(bool stillsVisible READ stillsVisible NOTIFY stillsChanged)
    Q_PROPERTY(QString stillsText READ stillsText NOTIFY stillsChanged)
    Q_PROPERTY(QString stillsLine READ stillsLine NOTIFY stillsChanged)
    Q_PROPERTY(QString stillsFiles READ stillsFiles NOTIFY stillsChanged)
    Q_PROPERTY(bool stillsReloading READ stillsReloading NOTIFY stillsChanged)
    // "Neu laden" can start now (connected, nothing being loaded).
    Q_PROPERTY(bool canReloadStills READ canReloadStills NOTIFY stillsChanged)

public:
    explicit ShowStatus(QObject *parent = nullptr);
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);

    bool bannerVisible() const { return m_bannerVisible; }
    QString bannerText() const { return m_bannerText; }
    QString programName() const { return m_programName; }
    QString previewName() const { return m_previewName; }
    QVariantList auxTiles() const { return m_auxTiles; }
    int auxCount() const { return int(m_auxTiles.size()); }
    bool cueTileVisible() const { return m_cueTileVisible; }
    bool stale() const { return m_stale; }
    QString staleText() const { return m_staleText; }
    QString note() const { return m_note; }
    QString noteTone() const { return m_noteTone; }
    bool stillsVisible() const;
    QString stillsText() const;
    QString stillsLine() const;
    QString stillsFiles() const;
    bool canReloadStills() const;
    bool stillsReloading() const { return m_model && m_model->stills()->reloading(); }

    // "1 Standbild fehlt", "3 Standbilder fehlen"; empty for none.
    static QString missingText(int count);
    // What to ask before "Neu laden" replaces a still on air now; empty: reload at once.
    Q_INVOKABLE QString reloadQuestion() const;
    Q_INVOKABLE QString reloadTitle() const { return StillUploader::onAirTitle(); }
    Q_INVOKABLE void reloadStills();

    // How long a note stays.
    static constexpr std::chrono::milliseconds noteDuration{3000};
    static QString linkBackText() { return QStringLiteral("Verbindung wieder da"); }

signals:
    void modelChanged();
    void statusChanged();
    void auxTilesChanged();
    void auxCountChanged();
    void noteChanged();
    void stillsChanged();

private:
    void update();
    void showNote(const QString &text, const QString &tone);
    void followStills();

    Binding<AppModel> m_model;
    bool m_bannerVisible = false;
    QString m_bannerText;
    QString m_programName;
    QString m_previewName;
    QVariantList m_auxTiles;
    bool m_cueTileVisible = false;
    bool m_stale = false;
    QString m_staleText;
    QString m_note;
    QString m_noteTone;
    QTimer m_noteTimer;
    bool m_reloading = false; // the uploader was loading missing stills again
};
