#pragma once

// The sources as every view names and draws them: the switcher's list when it has one,
// else the show's remembered one, else the built-in defaults; the operator's own names
// over all of them; the symbol of each; the names of the aux outputs. One place answers
// all of it, so the tiles, the palette, the control interface and the as-run log can
// never disagree on a name. Main thread only.

#include "SwitcherTypes.h"

#include <QList>
#include <QObject>
#include <QString>

class ATEMConnection;
class Show;

class SourceCatalog : public QObject
{
    Q_OBJECT

public:
    SourceCatalog(const ATEMConnection *atem, const Show *show, QObject *parent = nullptr);

    // The input list used when neither the switcher nor the show knows one.
    static const QList<ATEMSource> &defaultSources();
    // The sources a show tile's source menu offers, in this order.
    static const QList<quint16> &showChoices();
    // Whether a switcher source is one the editor offers.
    static bool offers(quint16 id);
    static QString iconFor(const ATEMSource &source);

    // The sources the editor offers, by id: the switcher's, else the show's, else the
    // defaults.
    QList<ATEMSource> list() const;
    // Whether the connected switcher reports this source (false without a list).
    bool switcherHas(quint16 id) const;
    ATEMSource source(quint16 id) const;
    // The operator's name, else the switcher's long name, else its short one; empty
    // for an id that cannot be a source.
    QString name(int id) const;
    QString icon(int id) const;
    // The operator's name of an aux output (from 0), else its default.
    QString auxName(int index) const;
    // The switcher's name of the output, else the built-in one ("HDMI Out 1" …).
    QString defaultAuxName(int index) const;
    // The name the operator gave the output (empty or blanks: none).
    QString ownAuxName(int index) const;
    // How many aux outputs the show has.
    int outputCount() const;
    // Whether the operator named the source.
    bool hasOwnName(quint16 id) const;
    // Whether the switcher has the source — by its list while connected, else by the
    // list the show remembers; true when neither says.
    bool known(quint16 id) const;
    // "Bild N" for a media player whose still the switcher reports, else empty.
    QString stillLabel(quint16 id) const;

signals:
    // A name, a symbol or the list may have changed.
    void changed();

private:
    const ATEMConnection *m_atem;
    const Show *m_show;
};
