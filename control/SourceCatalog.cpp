/*
 * Resolves source and output numbers to names, labels and icons by falling back from one place to
 * the next: a name stored in the show, the switcher's own list, the sources the show remembers,
 * and a built-in table. Lookups read the switcher and the show afresh and keep no result, so their
 * change signals are passed on as a single changed() that tells readers to ask again. source() is
 * the base for name() and icon(), and it makes up an entry when no list has the id.
 */
#include "SourceCatalog.h"

#include "ATEMConnection.h"
#include "Show.h"

#include <algorithm>

SourceCatalog::SourceCatalog(const ATEMConnection *atem, const Show *show, QObject *parent)
    : QObject(parent), m_atem(atem), m_show(show)
{
    for (auto signal : {&ATEMConnection::sourcesChanged, &ATEMConnection::mpStillChanged})
        connect(atem, signal, this, &SourceCatalog::changed);
    for (auto signal :
         {&Show::knownSourcesChanged, &Show::sourceNamesChanged, &Show::auxNamesChanged, &Show::auxCountChanged})
        connect(show, signal, this, &SourceCatalog::changed);
}

const QList<ATEMSource> &SourceCatalog::defaultSources()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QList<ATEMSource> list = [] {
        QList<ATEMSource> l;
        l.append({0, QStringLiteral("Schwarz"), QStringLiteral("BLK")});
        for (quint16 i = 1; i <= 8; ++i)
            l.append({i, QStringLiteral("Eingang %1").arg(i), QStringLiteral("IN%1").arg(i)});
        l.append({1000, QStringLiteral("Farbbalken"), QStringLiteral("BARS")});
        l.append({2001, QStringLiteral("Farbe 1"), QStringLiteral("COL1")});
        l.append({2002, QStringLiteral("Farbe 2"), QStringLiteral("COL2")});
        l.append({3010, QStringLiteral("Media Player 1"), QStringLiteral("MP1")});
        l.append({3020, QStringLiteral("Media Player 2"), QStringLiteral("MP2")});
        l.append({6000, QStringLiteral("SuperSource"), QStringLiteral("SSRC")});
        l.append({9001, QStringLiteral("Multiview"), QStringLiteral("MV")});
        l.append({10010, QStringLiteral("Program"), QStringLiteral("PGM")});
        l.append({10011, QStringLiteral("Preview"), QStringLiteral("PVW")});
        return l;
    }();
    return list;
}

const QList<quint16> &SourceCatalog::showChoices()
{
    static const QList<quint16> list = {1, 2, 3, 4, 5, 6, 7, 8, 3010, 3020, 10010, 9001};
    return list;
}

bool SourceCatalog::offers(quint16 id)
{
    // In the 3000 range only multiples of ten pass: 3010 does, 3011 does not. The output ids from
    // 8001 that defaultAuxName() looks up lie outside all these ranges.
    return id <= 1000 || (id >= 2001 && id <= 2099) || (id >= 3000 && id <= 3999 && id % 10 == 0)
           || (id >= 6000 && id <= 6099) || (id >= 7001 && id <= 7099) || (id >= 9001 && id <= 9099)
           || (id >= 10010 && id <= 10099);
}

QList<ATEMSource> SourceCatalog::list() const
{
    QList<ATEMSource> list;
    for (const ATEMSource &s : m_atem->sources())
        if (offers(s.id))
            list.append(s);
    // This also applies when the switcher reports sources but none passes offers(). The fallback
    // lists are taken whole, without that filter.
    if (list.isEmpty())
        list = m_show->knownSources().isEmpty() ? defaultSources() : m_show->knownSources();
    std::stable_sort(list.begin(), list.end(), [](const ATEMSource &a, const ATEMSource &b) { return a.id < b.id; });
    return list;
}

bool SourceCatalog::switcherHas(quint16 id) const
{
    return m_atem->sources().contains(id);
}

ATEMSource SourceCatalog::source(quint16 id) const
{
    // The order matters: what the switcher reports now wins over what the show remembers, and the
    // built-in names come last.
    const auto it = m_atem->sources().constFind(id);
    if (it != m_atem->sources().constEnd())
        return *it;
    for (const ATEMSource &s : m_show->knownSources())
        if (s.id == id)
            return s;
    for (const ATEMSource &s : defaultSources())
        if (s.id == id)
            return s;
    // An id such as 4500 becomes "Quelle 4500" with the short name "4500", so callers need no case
    // for a missing source.
    return {id, QStringLiteral("Quelle %1").arg(id), QString::number(id)};
}

QString SourceCatalog::name(int id) const
{
    // Checked before the casts below, which would wrap: 65537 would turn into 1 and get the name
    // of input 1.
    if (id < 0 || id > 65535)
        return {};
    const auto it = m_show->sourceNames().constFind(quint16(id));
    // A stored name with nothing left after trimming counts as not set; any other is returned as
    // stored, untrimmed.
    if (it != m_show->sourceNames().constEnd() && !trimBlanks(*it).isEmpty())
        return *it;
    const ATEMSource s = source(quint16(id));
    return s.longName.isEmpty() ? s.shortName : s.longName;
}

QString SourceCatalog::auxName(int index) const
{
    const auto it = m_show->auxNames().constFind(index);
    if (it != m_show->auxNames().constEnd() && !trimBlanks(*it).isEmpty())
        return *it;
    return defaultAuxName(index);
}

QString SourceCatalog::defaultAuxName(int index) const
{
    // Outputs are sources too: index 0 is id 8001, index 3 is 8004. The sum is made in 64 bits so
    // a huge index cannot overflow, and the range is checked before narrowing.
    const qint64 id = 8001 + qint64(index);
    if (id >= 0 && id <= 65535) {
        const auto it = m_atem->sources().constFind(quint16(id));
        if (it != m_atem->sources().constEnd() && !it->longName.isEmpty())
            return it->longName;
    }
    static const QStringList fixed = {QStringLiteral("HDMI Out 1"), QStringLiteral("HDMI Out 2"),
                                      QStringLiteral("HDMI Out 3"), QStringLiteral("Webcam Out")};
    if (index >= 0 && index < fixed.size())
        return fixed.at(index);
    // Reached from index 4 on, which gives "Ausgang 5", and for negative indices.
    return QStringLiteral("Ausgang %1").arg(qint64(index) + 1);
}

QString SourceCatalog::ownAuxName(int index) const
{
    // Only what the show stores, empty when there is no entry; auxName() is the one that falls
    // back to a default.
    return m_show->auxNames().value(index);
}

int SourceCatalog::outputCount() const
{
    return m_show->auxCount();
}

bool SourceCatalog::hasOwnName(quint16 id) const
{
    return m_show->sourceNames().contains(id);
}

bool SourceCatalog::known(quint16 id) const
{
    // A non-empty list from the switcher decides alone, even against a remembered source. With
    // neither list filled there is nothing to check against, so every id counts as known.
    if (!m_atem->sources().isEmpty())
        return m_atem->sources().contains(id);
    const QList<ATEMSource> &remembered = m_show->knownSources();
    return remembered.isEmpty()
           || std::any_of(remembered.cbegin(), remembered.cend(), [id](const ATEMSource &s) { return s.id == id; });
}

QString SourceCatalog::stillLabel(quint16 id) const
{
    if (id < 3000 || id > 3999)
        return {};
    // Integer division drops the last digit: 3020 gives 302, then 2, then player 1. So 3011 lands
    // on the same player as 3010.
    const auto &stills = m_atem->mpStill();
    // Media players are 3010, 3020, …: player 0, 1, …
    const auto it = stills.constFind(id / 10 % 100 - 1);
    // Stills are counted from 0 but shown from 1: a stored 4 reads "Bild 5".
    return it != stills.constEnd() ? QStringLiteral("Bild %1").arg(qint64(*it) + 1) : QString();
}

QString SourceCatalog::icon(int id) const
{
    // 0xFFFF lies in none of the ranges iconFor() tests, so an id out of range gets the generic
    // icon at its end.
    if (id < 0 || id > 65535)
        return iconFor({0xFFFF, {}, {}});
    const ATEMSource s = source(quint16(id));
    const auto it = m_show->sourceNames().constFind(quint16(id));
    // The show's own name takes the place of the long name, so renaming input 3 to "Laptop"
    // changes its icon too. The short name still takes part in the match.
    return iconFor({quint16(id), it != m_show->sourceNames().constEnd() ? *it : s.longName, s.shortName});
}

QString SourceCatalog::iconFor(const ATEMSource &source)
{
    const quint16 id = source.id;
    if (id == 0)
        return QStringLiteral("rectangle.fill");
    if (id <= 999) {
        // Inputs are told apart by words found anywhere in either name. The text is lowered first,
        // so new words must be added in lower case.
        const QString t = (source.longName + u' ' + source.shortName).toLower();
        auto any = [&t](std::initializer_list<const char16_t *> words) {
            for (const char16_t *w : words)
                if (t.contains(QString::fromUtf16(w)))
                    return true;
            return false;
        };
        // Tested before the microphone words, so an input named "Pult PC" gets the laptop.
        if (any({u"pc", u"laptop", u"mac", u"computer", u"rechner", u"folie", u"slide", u"präs", u"pres", u"ppt",
                 u"keynote"}))
            return QStringLiteral("laptopcomputer");
        if (any({u"mikro", u"mic", u"sprecher", u"redner", u"pult"}))
            return QStringLiteral("person.wave.2.fill");
        return QStringLiteral("video.fill");
    }
    if (id == 1000)
        return QStringLiteral("chart.bar.fill");
    if (id >= 2001 && id <= 2099)
        return QStringLiteral("paintpalette.fill");
    if (id >= 3000 && id <= 3999)
        return QStringLiteral("photo.fill");
    if (id >= 6000 && id <= 6099)
        return QStringLiteral("square.grid.2x2.fill");
    if (id >= 7001 && id <= 7099)
        return QStringLiteral("tv");
    if (id >= 9001 && id <= 9099)
        return QStringLiteral("rectangle.split.3x3");
    if (id == 10010)
        return QStringLiteral("tv.fill");
    if (id == 10011)
        return QStringLiteral("eye.fill");
    // Whatever no test above caught, for example 8001 or 10012.
    return QStringLiteral("rectangle.on.rectangle");
}
