/*
 * Translates the dotted symbol names used by views and model into Material Icons ligatures, and a
 * subset of them into German labels. Two constant hashes carry the mappings: glyph(), known() and
 * names() read the first, label() the second. fontFamily() works apart from both, but its result
 * belongs with glyph(): a ligature name turns into an icon only when drawn in that font. Nothing
 * here changes after its first use, so no call order is needed between the functions.
 */
#include "Symbols.h"

#include <QFontDatabase>
#include <QHash>

namespace {

// Dotted symbol name → Material Icons ligature. One entry per name any view or the
// model uses; the icon of a scene is one of these names and stays so in the show file.
const QHash<QString, QString> &table()
{
    // Built on the first call and kept for the life of the process; callers get a reference, so
    // lookups don't copy the hash. Keys match exactly, including case and the ".fill" ending:
    // "photo.fill" gives "photo", while "photo" gives "image". Keep keys unique, since a later
    // entry with the same key would replace the earlier one without notice.
    static const QHash<QString, QString> t = {
        // shell and picker
        {QStringLiteral("square.and.pencil"), QStringLiteral("edit_note")},
        {QStringLiteral("play.rectangle.fill"), QStringLiteral("slideshow")},
        {QStringLiteral("minus"), QStringLiteral("remove")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("square.grid.2x2.fill"), QStringLiteral("grid_view")},
        {QStringLiteral("tablecells"), QStringLiteral("table_chart")},
        {QStringLiteral("chevron.down"), QStringLiteral("expand_more")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron_left")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron_right")},
        {QStringLiteral("rectangle.3.group.fill"), QStringLiteral("settings_input_component")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        // scene icons
        {QStringLiteral("person.wave.2.fill"), QStringLiteral("record_voice_over")},
        {QStringLiteral("mic.fill"), QStringLiteral("mic")},
        {QStringLiteral("person.2.fill"), QStringLiteral("people")},
        {QStringLiteral("person.3.fill"), QStringLiteral("groups")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("laptop")},
        {QStringLiteral("video.fill"), QStringLiteral("videocam")},
        {QStringLiteral("photo.fill"), QStringLiteral("photo")},
        {QStringLiteral("music.note"), QStringLiteral("music_note")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("local_cafe")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("pause_circle")},
        {QStringLiteral("star.fill"), QStringLiteral("star")},
        {QStringLiteral("flag.checkered"), QStringLiteral("sports_score")},
        {QStringLiteral("hand.wave.fill"), QStringLiteral("waving_hand")},
        {QStringLiteral("questionmark.bubble.fill"), QStringLiteral("contact_support")},
        // sources
        {QStringLiteral("rectangle.fill"), QStringLiteral("crop_7_5")},
        {QStringLiteral("chart.bar.fill"), QStringLiteral("bar_chart")},
        {QStringLiteral("paintpalette.fill"), QStringLiteral("palette")},
        {QStringLiteral("tv"), QStringLiteral("tv")},
        {QStringLiteral("tv.fill"), QStringLiteral("live_tv")},
        {QStringLiteral("eye.fill"), QStringLiteral("visibility")},
        {QStringLiteral("rectangle.split.3x3"), QStringLiteral("grid_on")},
        {QStringLiteral("rectangle.on.rectangle"), QStringLiteral("filter_none")},
        // editor, palette, show surface and tiles
        {QStringLiteral("arrow.right"), QStringLiteral("arrow_forward")},
        {QStringLiteral("arrow.right.square"), QStringLiteral("input")},
        {QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"), QStringLiteral("open_with")},
        {QStringLiteral("bolt.fill"), QStringLiteral("bolt")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("more_horiz")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("hourglass"), QStringLiteral("hourglass_empty")},
        {QStringLiteral("info.circle"), QStringLiteral("info")},
        {QStringLiteral("hand.draw.fill"), QStringLiteral("pan_tool")},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("drag_handle")},
        {QStringLiteral("play.rectangle.on.rectangle"), QStringLiteral("video_library")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle")},
        {QStringLiteral("record.circle"), QStringLiteral("radio_button_checked")},
        {QStringLiteral("square.grid.3x3.square"), QStringLiteral("apps")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel")},
        {QStringLiteral("circle.fill"), QStringLiteral("circle")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("undo")},
        {QStringLiteral("arrow.uturn.forward"), QStringLiteral("redo")},
        // cue kinds
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("waveform"), QStringLiteral("graphic_eq")},
        {QStringLiteral("doc.richtext"), QStringLiteral("description")},
        {QStringLiteral("globe"), QStringLiteral("language")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("list_alt")},
        {QStringLiteral("rectangle.on.rectangle.angled"), QStringLiteral("collections")},
        {QStringLiteral("film"), QStringLiteral("movie")},
    };
    return t;
}

// The scene symbols as the operator calls them; the dotted names are the show file's.
const QHash<QString, QString> &labels()
{
    // Each key here also has an entry in table(), though not always in its scene group:
    // "play.rectangle.fill" stands under shell and picker there. A new scene symbol needs both
    // entries. Without the one here label() returns an empty string; without the one in table()
    // glyph() returns the fallback.
    static const QHash<QString, QString> t = {
        {QStringLiteral("person.wave.2.fill"), QStringLiteral("Sprecher")},
        {QStringLiteral("mic.fill"), QStringLiteral("Mikrofon")},
        {QStringLiteral("person.2.fill"), QStringLiteral("Zwei Personen")},
        {QStringLiteral("person.3.fill"), QStringLiteral("Gruppe")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("Laptop")},
        {QStringLiteral("video.fill"), QStringLiteral("Kamera")},
        {QStringLiteral("play.rectangle.fill"), QStringLiteral("Einspieler")},
        {QStringLiteral("photo.fill"), QStringLiteral("Bild")},
        {QStringLiteral("music.note"), QStringLiteral("Musik")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("Kaffeepause")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("Pause")},
        {QStringLiteral("star.fill"), QStringLiteral("Stern")},
        {QStringLiteral("flag.checkered"), QStringLiteral("Zielflagge")},
        {QStringLiteral("hand.wave.fill"), QStringLiteral("Begrüßung")},
        {QStringLiteral("questionmark.bubble.fill"), QStringLiteral("Fragen")},
    };
    return t;
}

} // namespace

// The lambda runs once and its result is kept, so the font lookup and a possible file load happen
// only on the first call. A font installed while the program runs is not noticed, which fits the
// CONSTANT property. QFontDatabase needs a QGuiApplication, so the first call must come after that
// has been created.
QString Symbols::fontFamily()
{
    static const QString family = [] {
        const QString name = QStringLiteral("Material Icons");
        if (!QFontDatabase::families().contains(name)) {
            // Debian's package puts the font here; fontconfig may not have indexed it.
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
            // A failed load gives the id -1, for which Qt returns an empty family list. That makes
            // the check below cover a missing or unreadable file too, without testing the id
            // itself.
            const QStringList loaded = QFontDatabase::applicationFontFamilies(id);
            // Takes the family name the font file declares, which need not equal the name searched
            // for above.
            if (!loaded.isEmpty())
                return loaded.first();
        }
        // Reached when the system lists the family, but also when the file could not be loaded. In
        // the second case Qt substitutes another font, and ligature names then appear as ordinary
        // text.
        return name;
    }();
    return family;
}

QString Symbols::glyph(const QString &name)
{
    // For example "mic.fill" gives "mic", while "mic" itself is no key and gives "crop_square". No
    // entry of the table maps to "crop_square", so that result always means an unknown name.
    return table().value(name, fallback());
}

bool Symbols::known(const QString &name)
{
    // Tells whether glyph() would find an entry rather than use the fallback.
    return table().contains(name);
}

QString Symbols::label(const QString &name)
{
    // A missing key yields an empty string, even for names known() accepts: "tv" has a glyph but
    // no label.
    return labels().value(name);
}

QStringList Symbols::names()
{
    QStringList n = table().keys();
    // QHash returns its keys in no fixed order, and that order can differ between runs. Sorting
    // gives callers a stable list, with "photo" ahead of "photo.fill".
    n.sort();
    return n;
}
