/*
 * Serves the show panel's files from the program's Qt resources, with their content types and
 * response headers; one fixed list of names decides what can be read.
 */
#include "PanelFiles.h"

#include <QFile>
#include <QStringList>

namespace remote {

namespace {

const QStringList &names()
{
    static const QStringList list = {QStringLiteral("index.html"), QStringLiteral("panel.js"),
                                     QStringLiteral("panel.css"), QStringLiteral("symbols.svg")};
    return list;
}

QByteArray typeOf(const QString &name)
{
    if (name.endsWith(u".html"))
        return "text/html; charset=utf-8";
    if (name.endsWith(u".js"))
        return "text/javascript; charset=utf-8";
    if (name.endsWith(u".css"))
        return "text/css; charset=utf-8";
    // Whatever is left counts as SVG, so a new kind of file in names() needs its own branch above.
    return "image/svg+xml";
}

} // namespace

std::optional<PanelFile> panelFile(const QString &name)
{
    // Checked before the path is built, so a requested name outside the list never becomes part of
    // one.
    if (!names().contains(name))
        return std::nullopt;
    QFile file(QStringLiteral(":/orvella/panel/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PanelFile{file.readAll(), typeOf(name)};
}

HeaderList panelHeaders()
{
    // With default-src 'none', a kind of resource not listed here, such as a font, is blocked.
    return {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
         "frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
        {"X-Frame-Options", "DENY"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
    };
}

qint64 panelBytes()
{
    qint64 total = 0;
    for (const QString &name : names())
        if (const auto f = panelFile(name))
            total += f->body.size();
    return total;
}

} // namespace remote
