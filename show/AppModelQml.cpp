// The model as QML sees it: scene ids as text, sources as ints, none as null.

#include "AppModel.h"
#include "AppModelSupport.h"

#include "ATEMConnection.h"
#include "MixerDiscovery.h"
#include "Palette.h"
#include "RolavoClient.h"

#include <QUrl>

#include <algorithm>

using namespace AppModelSupport;

// ---------------------------------------------------------------- QML forms

QVariantMap AppModel::sceneToVariant(const ShowScene &s)
{
    // Variant maps have text keys, so output 2 becomes "2"; sceneFromVariant() turns it back into
    // a number.
    QVariantMap aux;
    for (auto it = s.aux.cbegin(); it != s.aux.cend(); ++it)
        aux.insert(QString::number(it.key()), int(it.value()));
    // Unset optionals go out as invalid variants, which sceneFromVariant() reads back as none.
    // Keep the keys the same in both methods, or a field is silently lost on the way back.
    return {{QStringLiteral("id"), uuidText(s.id)},
            {QStringLiteral("name"), s.name},
            {QStringLiteral("icon"), s.icon},
            {QStringLiteral("color"), s.color},
            {QStringLiteral("program"), s.program ? QVariant(int(*s.program)) : QVariant()},
            {QStringLiteral("aux"), aux},
            {QStringLiteral("transition"), toText(s.transition)},
            {QStringLiteral("col"), variant(s.col)},
            {QStringLiteral("row"), variant(s.row)},
            {QStringLiteral("rolavoCue"), variant(s.rolavoCue)},
            {QStringLiteral("rolavoTitle"), variant(s.rolavoTitle)}};
}

ShowScene AppModel::sceneFromVariant(const QVariantMap &m, const ShowScene &base)
{
    // The map works as a patch on the base: a missing key keeps the old value, while a key present
    // with null clears an optional field.
    ShowScene s = base;
    auto has = [&m](const char *key) { return m.contains(QLatin1String(key)); };
    auto at = [&m](const char *key) { return m.value(QLatin1String(key)); };
    // Text that is no valid id leaves the base's id in place.
    if (has("id"))
        if (const auto id = uuidFrom(at("id").toString()))
            s.id = *id;
    if (has("name"))
        s.name = at("name").toString();
    if (has("icon"))
        s.icon = at("icon").toString();
    // An unreadable colour keeps the old one, because a scene has no "no colour" state to fall
    // back on.
    if (has("color"))
        s.color = intFrom(at("color")).value_or(s.color);
    // Null, text that is no number, and numbers outside 0 to 65535 all leave the scene without a
    // program source.
    if (has("program"))
        s.program = sourceIdFrom(at("program"));
    // The routes are replaced as a whole, not merged, so an output missing from the new map loses
    // its route. Bad entries are skipped one by one: {"0": 3, "x": 4, "1": 70000} leaves only
    // output 0 on source 3.
    if (has("aux")) {
        s.aux.clear();
        const QVariantMap aux = at("aux").toMap();
        for (auto it = aux.cbegin(); it != aux.cend(); ++it) {
            bool ok = false;
            const int index = it.key().toInt(&ok);
            if (const auto src = sourceIdFrom(it.value()); ok && src)
                s.aux.insert(index, *src);
        }
    }
    // Unknown text becomes a cut here and does not keep the base's transition.
    if (has("transition"))
        s.transition = sceneTransitionFromText(at("transition").toString()).value_or(SceneTransition::cut);
    // Unlike the colour, an unreadable column or row is cleared, which leaves the scene without a
    // full cell until the grid is normalised.
    if (has("col"))
        s.col = intFrom(at("col"));
    if (has("row"))
        s.row = intFrom(at("row"));
    if (has("rolavoCue"))
        s.rolavoCue = textFrom(at("rolavoCue"));
    if (has("rolavoTitle"))
        s.rolavoTitle = textFrom(at("rolavoTitle"));
    return s;
}

// Scenes come in stored order here; showOrderList() gives them by grid cell.
QVariantList AppModel::sceneList() const
{
    QVariantList list;
    list.reserve(m_scenes.size());
    for (const ShowScene &s : m_scenes)
        list.append(sceneToVariant(s));
    return list;
}

QVariantList AppModel::showOrderList() const
{
    QVariantList list;
    for (const ShowScene &s : showOrder())
        list.append(sceneToVariant(s));
    return list;
}

bool AppModel::anySceneHasCue() const
{
    return std::any_of(m_scenes.cbegin(), m_scenes.cend(),
                       [](const ShowScene &s) { return s.hasCue(); });
}

QVariantMap AppModel::auxNameMap() const
{
    QVariantMap map;
    for (auto it = m_auxNames.cbegin(); it != m_auxNames.cend(); ++it)
        map.insert(QString::number(it.key()), it.value());
    return map;
}

QVariantList AppModel::knownSourceList() const
{
    QVariantList list;
    for (const ATEMSource &s : m_knownSources)
        list.append(sourceToVariant(s));
    return list;
}

QVariantMap AppModel::sourceNameMap() const
{
    QVariantMap map;
    for (auto it = m_sourceNames.cbegin(); it != m_sourceNames.cend(); ++it)
        map.insert(QString::number(it.key()), it.value());
    return map;
}

QVariant AppModel::lastHostValue() const { return variant(m_lastHost); }
// A null from QML clears the host, while an empty text is still passed on as a text.
void AppModel::setLastHostValue(const QVariant &host) { setLastHost(textFrom(host)); }

void AppModel::setPageText(const QString &page)
{
    // Unknown page text leaves the current page showing.
    if (const auto p = pageFromText(page))
        setPage(*p);
}

QVariant AppModel::uploadErrorValue() const { return variant(m_uploadError); }
void AppModel::setUploadErrorValue(const QVariant &error) { setUploadError(textFrom(error)); }

QVariantList AppModel::catalogList() const
{
    QVariantList list;
    for (const ATEMSource &s : catalog()) {
        // The source's own long and short names stay in the map. The added name and icon take the
        // operator's renaming into account, so QML can show both.
        QVariantMap m = sourceToVariant(s);
        m.insert(QStringLiteral("name"), name(s.id));
        m.insert(QStringLiteral("icon"), icon(s.id));
        list.append(m);
    }
    return list;
}

QStringList AppModel::liveSceneIds() const
{
    // Each call asks isLive() again for each scene, so the list holds only for the moment of the
    // call. Several scenes can be live together if their programs and routes agree.
    QStringList ids;
    for (const ShowScene &s : m_scenes)
        if (isLive(s))
            ids.append(uuidText(s.id));
    return ids;
}

QStringList AppModel::fireableSceneIds() const
{
    QStringList ids;
    for (const ShowScene &s : m_scenes)
        if (canFire(s))
            ids.append(uuidText(s.id));
    return ids;
}

QObject *AppModel::atemObject() const { return m_atem; }
QObject *AppModel::discoveryObject() const { return m_discovery; }
QObject *AppModel::rolavoObject() const { return m_rolavo; }

QVariantList AppModel::showChoiceList()
{
    QVariantList list;
    // Widened to int so that QML gets plain numbers, in the order of the fixed list.
    for (quint16 id : showChoices())
        list.append(int(id));
    return list;
}

QStringList AppModel::sceneIcons() { return Palette::sceneIcons(); }

QVariant AppModel::sceneById(const QString &id) const
{
    // Malformed and unknown ids end the same way, as an invalid variant. The map is a copy: edits
    // to it in QML reach the model only through updateSceneMap().
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    return s ? QVariant(sceneToVariant(*s)) : QVariant();
}

QVariant AppModel::sceneAtCell(int col, int row) const
{
    // An empty cell gives an invalid variant.
    const auto s = sceneAt(col, row);
    return s ? QVariant(sceneToVariant(*s)) : QVariant();
}

void AppModel::updateSceneMap(const QVariantMap &map)
{
    // The id must name an existing scene, since that scene supplies the fields the map leaves out.
    // A map with just "id" and "name" therefore renames the scene and keeps its routes, cell and
    // cue.
    const auto id = uuidFrom(map.value(QStringLiteral("id")).toString());
    const auto current = id ? scene(*id) : std::nullopt;
    if (current)
        updateScene(sceneFromVariant(map, *current));
}

void AppModel::duplicateScene(const QString &id)
{
    // The text is resolved to a copy of the stored scene first; an id that matches nothing makes
    // the call do nothing. moveBy() and deleteSceneById() follow the same pattern.
    if (const auto u = uuidFrom(id))
        if (const auto s = scene(*u))
            duplicate(*s);
}

void AppModel::moveBy(const QString &id, int by)
{
    if (const auto u = uuidFrom(id))
        if (const auto s = scene(*u))
            move(*s, by);
}

void AppModel::deleteSceneById(const QString &id)
{
    if (const auto u = uuidFrom(id))
        if (const auto s = scene(*u))
            deleteScene(*s);
}

void AppModel::moveSceneBefore(const QString &id, const QString &before)
{
    const auto a = uuidFrom(id);
    const auto b = uuidFrom(before);
    // Only the form of both ids is checked here; whether the scenes exist is left to moveScene().
    if (a && b)
        moveScene(*a, *b);
}

void AppModel::placeScene(const QString &id, int col, int row)
{
    if (const auto u = uuidFrom(id))
        place(*u, col, row);
}

bool AppModel::fireScene(const QString &id)
{
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    // False covers an unknown id as well as a scene for which nothing could be sent.
    return s ? fire(*s) : false;
}

bool AppModel::canFireScene(const QString &id) const
{
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    return s ? canFire(*s) : false;
}

bool AppModel::isLiveScene(const QString &id) const
{
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    return s ? isLive(*s) : false;
}

void AppModel::setRouteValue(const QString &id, const QString &row, const QVariant &source)
{
    // A null or out-of-range source arrives in setRoute() as none and so removes the route.
    if (const auto u = uuidFrom(id))
        setRoute(*u, row, sourceIdFrom(source));
}

QString AppModel::rolavoTitleOf(const QString &id) const
{
    const auto u = uuidFrom(id);
    const auto s = u ? scene(*u) : std::nullopt;
    // An unknown scene gets the same neutral word that rolavoTitle() falls back to.
    return s ? rolavoTitle(*s) : QStringLiteral("Cue");
}

void AppModel::setSourceNameValue(int id, const QVariant &name)
{
    // The range is checked before the cast because quint16 wraps: 65536 would become 0 and rename
    // the wrong source.
    if (id >= 0 && id <= 65535)
        setSourceName(quint16(id), textFrom(name));
}

void AppModel::uploadImageFile(const QVariant &file, int mp)
{
    const QUrl url = file.toUrl();
    const QString text = file.toString();
    uploadImage(url.isLocalFile() ? url.toLocalFile() : text, mp);
}

QColor AppModel::paletteColor(int index) const { return Palette::color(index); }
