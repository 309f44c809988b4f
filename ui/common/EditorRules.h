#pragma once

// The editor's small fixed rules, for the views: colour names, the palette's colours
// and scene symbols, the media-player index of a source, which files count as images,
// the cue chip's symbol, and the texts of the still upload's confirmation.

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class EditorRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)
    Q_PROPERTY(QStringList sceneIcons READ sceneIcons CONSTANT)
    // The open-file dialog's filter for image files.
    Q_PROPERTY(QStringList imageFilters READ imageFilters CONSTANT)

public:
    explicit EditorRules(QObject *parent = nullptr) : QObject(parent) {}

    static QVariantList colors();
    static QStringList sceneIcons();
    static QStringList imageFilters();

    // Colour i of the palette by name: entry i mod 7 of the fixed list.
    Q_INVOKABLE static QString colorName(int index);
    // Media player 2 (source 3020) is index 1; every other media-player source acts on 0.
    Q_INVOKABLE static int mediaPlayerIndex(int sourceId);
    // Whether the file's name extension names an image type.
    Q_INVOKABLE static bool isImageFile(const QUrl &file);
    // The symbol of a cue chip: by the cue's kind, or the warning when it is missing.
    Q_INVOKABLE static QString cueSymbol(const QString &kind, bool missing);
    // "3. Intro", or the title alone without a number.
    Q_INVOKABLE static QString cueText(const QVariant &number, const QString &title);
    // A hand-typed text without spaces and tabs at both ends; null when nothing is left.
    Q_INVOKABLE static QVariant trimmedOrNull(const QString &text);
    // What a card's key badge says about its tile on the show page, for its number in
    // the show order (from 0): the key, or none from the tenth on, and its place.
    Q_INVOKABLE static QString showPlaceNote(int number);
    // The preference "testNoDialogs", read each time it is needed.
    Q_INVOKABLE static bool noDialogs();

    // The upload confirmation: "„file.png“ in Media Player 1 laden?" and the line that
    // names the still slot (counted from 1) and the video size.
    Q_INVOKABLE static QString confirmTitle(const QUrl &file, const QString &playerName);
    Q_INVOKABLE static QString confirmText(int slot, const QString &playerName, const QSize &size);
    // "Bild für Media Player 1 wählen"
    Q_INVOKABLE static QString chooseTitle(const QString &playerName);
    // Where the still file dialog opens first: the user's pictures folder, else home.
    Q_INVOKABLE static QUrl picturesFolder();
};
