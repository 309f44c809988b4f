/*
 * Stateless helpers for the editor's views: each call works out its answer from its arguments,
 * fixed tables, the palette, the preferences or the file system. The German texts shown to the
 * user are put together here, with slots and places counted from 1 although callers pass them from
 * 0.
 */
#include "EditorRules.h"

#include <QDir>

#include <QStandardPaths>

#include "Palette.h"
#include "Preferences.h"
#include "ShowScene.h"

#include <QFileInfo>
#include <QMimeDatabase>

QVariantList EditorRules::colors()
{
    QVariantList list;
    for (const QColor &c : Palette::colors())
        list.append(c);
    return list;
}

QStringList EditorRules::sceneIcons()
{
    return Palette::sceneIcons();
}

QStringList EditorRules::imageFilters()
{
    return {QStringLiteral("Bilder (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.heic *.svg)")};
}

QString EditorRules::colorName(int index)
{
    static const QStringList names = {QStringLiteral("Blau"), QStringLiteral("Lila"),   QStringLiteral("Türkis"),
                                      QStringLiteral("Grün"), QStringLiteral("Orange"), QStringLiteral("Pink"),
                                      QStringLiteral("Grau")};
    // The remainder keeps the sign in C++, so 7 is added and the remainder taken again: -1 becomes
    // 6 (Grau), 7 becomes 0 (Blau). The 7 must stay equal to the length of the list, or at() could
    // leave its range.
    return names.at(((index % 7) + 7) % 7);
}

int EditorRules::mediaPlayerIndex(int sourceId)
{
    return sourceId == 3020 ? 1 : 0;
}

bool EditorRules::isImageFile(const QUrl &file)
{
    // By the name's extension only: the content is judged when the still is made.
    const QString name = file.isLocalFile() ? file.toLocalFile() : file.path();
    if (QFileInfo(name).suffix().isEmpty())
        return false;
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // An extension the database does not know gives its default type, which is no image.
    return type.isValid() && !type.isDefault() && type.name().startsWith(u"image/");
}

QString EditorRules::cueSymbol(const QString &kind, bool missing)
{
    // Missing wins over the kind, which is then not looked at.
    if (missing)
        return QStringLiteral("exclamationmark.triangle.fill");
    static const QHash<QString, QString> byKind = {
        {QStringLiteral("image"), QStringLiteral("photo")},
        {QStringLiteral("audio"), QStringLiteral("waveform")},
        {QStringLiteral("pdf"), QStringLiteral("doc.richtext")},
        {QStringLiteral("web"), QStringLiteral("globe")},
        {QStringLiteral("block"), QStringLiteral("list.bullet.rectangle")},
        {QStringLiteral("pptx"), QStringLiteral("rectangle.on.rectangle.angled")}};
    return byKind.value(kind, QStringLiteral("film"));
}

QString EditorRules::cueText(const QVariant &number, const QString &title)
{
    // Only an absent number drops the prefix; 0 is a number and gives "0. " before the title.
    if (!number.isValid() || number.isNull())
        return title;
    return QString::number(number.toLongLong()) + QStringLiteral(". ") + title;
}

QVariant EditorRules::trimmedOrNull(const QString &text)
{
    const QString trimmed = trimBlanks(text);
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
}

bool EditorRules::noDialogs()
{
    return Preferences::testNoDialogs();
}

QString EditorRules::confirmTitle(const QUrl &file, const QString &playerName)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.path();
    return QStringLiteral("„") + QFileInfo(path).fileName() + QStringLiteral("“ in ") + playerName
           + QStringLiteral(" laden?");
}

QString EditorRules::confirmText(int slot, const QString &playerName, const QSize &size)
{
    // Widened before adding 1, so the largest int does not overflow. Each arg() works on its own
    // literal, before the parts are joined, so a "%1" inside the player's name stays as it is.
    return QStringLiteral("Das Bild ersetzt Standbild %1 im Media Pool des Mischers (das Bild, das ")
               .arg(qint64(slot) + 1)
           + playerName
           + QStringLiteral(" gerade zeigt). Es wird auf %1×%2 skaliert.").arg(size.width()).arg(size.height());
}

QUrl EditorRules::picturesFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QString EditorRules::chooseTitle(const QString &playerName)
{
    return QStringLiteral("Bild für ") + playerName + QStringLiteral(" wählen");
}

QString EditorRules::showPlaceNote(int number)
{
    // Number 8 gives "Taste 9" and tile 9; number 9 gives "ohne Taste" and tile 10.
    const QString place = QString::number(number + 1);
    const QString key = number <= 8 ? QStringLiteral("Taste ") + place : QStringLiteral("ohne Taste");
    return QStringLiteral("Show-Seite: %1 · Kachel %2 – die Reihenfolge dort ändert „Kacheln anordnen“")
        .arg(key, place);
}
