// Writes the show panel's symbols (remote/panel/symbols.svg) from the window's symbol
// font: one <symbol> per scene symbol, named as in the show file, plus the fallback
// and the few the page draws itself. The panel carries outlines, not the whole font
// (which alone is larger than the page may be). Run after a change of the symbol table:
//   cmake --build build --target panel_symbols

#include "Symbols.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

QString pathData(const QPainterPath &path)
{
    QString d;
    QTextStream out(&d);
    out.setRealNumberPrecision(4);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
            out << 'M' << e.x << ' ' << e.y;
        else if (e.isLineTo())
            out << 'L' << e.x << ' ' << e.y;
        else if (e.isCurveTo()) {
            const auto c2 = path.elementAt(i + 1);
            const auto to = path.elementAt(i + 2);
            out << 'C' << e.x << ' ' << e.y << ' ' << c2.x << ' ' << c2.y << ' ' << to.x << ' ' << to.y;
            i += 2;
        }
    }
    out.flush();
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: panel_symbols OUT.svg\n");
        return 2;
    }
    QStringList names;
    for (const QString &name : Symbols::names())
        if (!Symbols::label(name).isEmpty())
            names.append(name);
    names << QStringLiteral("exclamationmark.triangle.fill") << QStringLiteral("hourglass");

    QFont font(Symbols::fontFamily());
    font.setPixelSize(24);
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">\n");
    const auto add = [&](const QString &id, const QString &ligature) {
        QPainterPath path;
        // The glyph's box is 24 × 24 at this size, its baseline at the bottom.
        path.addText(0, 24, font, ligature);
        path.setFillRule(Qt::WindingFill);
        svg += QStringLiteral("<symbol id=\"%1\" viewBox=\"0 0 24 24\"><path d=\"%2\"/></symbol>\n")
                   .arg(id, pathData(path));
    };
    for (const QString &name : std::as_const(names))
        add(name, Symbols::glyph(name));
    add(QStringLiteral("fallback"), Symbols::fallback());
    svg += QStringLiteral("</svg>\n");

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(svg.toUtf8());
    return 0;
}
