/*
 * Turns the process arguments into an Options value in two passes: the texts are first collected
 * in a map by key, then the mode and the typed fields are read from that map. The number parsers
 * give nothing for unusable text, so a bad value falls back to its default or drops its entry. No
 * error is reported from here; a missing host shows only as the mode.
 */
#include "SelfTestArgs.h"

#include <cmath>

namespace SelfTest {

namespace {

// Decimal 0…65535, digits only.
std::optional<quint16> parseSource(const QString &text)
{
    // Five digits at most keep toInt() clear of overflow, and the digit check shuts out signs and
    // spaces. "70000" gets through both and is stopped by the range check.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int v = text.toInt();
    if (v > 65535)
        return std::nullopt;
    return quint16(v);
}

// A whole number from 1 up; anything else is none.
std::optional<int> parsePositive(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok && v >= 1 ? std::optional<int>(v) : std::nullopt;
}

} // namespace

Options parseOptions(const QStringList &arguments)
{
    QMap<QString, QString> args;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        const qsizetype eq = a.indexOf(u'=');
        // Splits at the first "=" only, so upload=a=b.png keeps "a=b.png" as its path.
        if (eq >= 0)
            args.insert(a.left(eq), a.mid(eq + 1));
        else if (a == u"discover" || a == u"scan")
            args.insert(a, QString());
    }

    Options o;
    const bool hasHost = args.contains(QStringLiteral("host"));
    // The order is the precedence: discover beats everything, and upload counts only together with
    // a host. Without one, upload= leads to scan if that was given, otherwise to missingHost.
    if (args.contains(QStringLiteral("discover")))
        o.mode = Options::Mode::discover;
    else if (args.contains(QStringLiteral("upload")) && hasHost)
        o.mode = Options::Mode::upload;
    else if (args.contains(QStringLiteral("scan")))
        o.mode = Options::Mode::scan;
    else if (hasHost)
        o.mode = Options::Mode::switching;

    o.host = args.value(QStringLiteral("host"));
    o.upload = args.value(QStringLiteral("upload"));
    // mp=3 gives index 2; a missing or unusable mp= becomes 1 and so index 0.
    o.player = parsePositive(args.value(QStringLiteral("mp"))).value_or(1) - 1;
    o.program = parseSource(args.value(QStringLiteral("program")));
    for (auto it = args.constBegin(); it != args.constEnd(); ++it) {
        if (!it.key().startsWith(QStringLiteral("aux")) || it.key().size() == 3)
            continue;
        // aux3=7 gives the route 2 -> 7. The map is walked in key order, so of aux01= and aux1=
        // the latter is stored last and wins.
        const std::optional<int> n = parsePositive(it.key().mid(3));
        const std::optional<quint16> source = parseSource(it.value());
        if (n && source)
            o.routes.insert(*n - 1, *source);
    }
    if (args.value(QStringLiteral("mix")) == u"1")
        o.transition = SceneTransition::mix;
    bool ok = false;
    const double stay = args.value(QStringLiteral("stay")).toDouble(&ok);
    if (args.contains(QStringLiteral("stay")) && ok && std::isfinite(stay))
        o.stay = stay;
    return o;
}

} // namespace SelfTest
