// The symbol table against the installed icon font, the brand emblem's drawing, and
// the small view helpers (zoom label, "winSize" text, shortcut hints, trimming).

#include "FlagEmblem.h"
#include "MixerPicker.h"
#include "Symbols.h"
#include "ViewHelpers.h"

#include "AppModel.h"
#include "Palette.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

namespace {

// The glyphs the font draws for a text: a known ligature is exactly one glyph.
QList<QGlyphRun> shape(const QString &text)
{
    QFont font(Symbols::fontFamily());
    font.setPixelSize(24);
    // No glyph runs exist until a line has been created between beginLayout and endLayout. Text
    // that needs a second font comes back as more than one run.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

} // namespace

class TestUiSymbols : public QObject
{
    Q_OBJECT

private slots:
    void fontIsThere()
    {
        QCOMPARE(Symbols::fontFamily(), QStringLiteral("Material Icons"));
        QVERIFY(QFontDatabase::families().contains(Symbols::fontFamily()));
    }

    // A misspelt ligature would show as a row of letters: every entry must be one glyph.
    void everyEntryIsOneGlyph()
    {
        QStringList names = Symbols::names();
        // Keeps an empty or badly cut table from passing, as the loop below would then have little
        // or nothing to check.
        QVERIFY(names.size() > 40);
        for (const QString &name : names) {
            const QString ligature = Symbols::glyph(name);
            const QList<QGlyphRun> runs = shape(ligature);
            // Shaped as a ligature, "mic" is one run with one glyph; unjoined letters would give
            // three glyphs. The run count is tested first, so first() isn't called on an empty
            // list.
            QVERIFY2(runs.size() == 1 && runs.first().glyphIndexes().size() == 1,
                     qPrintable(name + QStringLiteral(" → ") + ligature));
            // QFont quietly takes a substitute when a family is missing, and a single glyph from
            // that font would pass the count above.
            QCOMPARE(runs.first().rawFont().familyName(), Symbols::fontFamily());
        }
        const QList<QGlyphRun> fallback = shape(Symbols::fallback());
        QCOMPARE(fallback.size(), 1);
        QCOMPARE(fallback.first().glyphIndexes().size(), 1);
    }

    // Everything the model hands to views by name is in the table.
    void modelNamesAreKnown()
    {
        QStringList used = Palette::sceneIcons();
        for (const ATEMSource &s : AppModel::defaultSources())
            used << AppModel::iconFor(s);
        for (quint16 id : {7001, 1001, 2001, 3010, 6000, 9001, 10010, 10011})
            used << AppModel::iconFor(ATEMSource{id, {}, {}});
        used << AppModel::iconFor(ATEMSource{1, QStringLiteral("Beamer PC"), {}})
             << AppModel::iconFor(ATEMSource{2, QStringLiteral("Mikro"), {}});
        // known() is asked instead of glyph(), because glyph() answers an unknown name with the
        // fallback and would hide a gap.
        for (const QString &name : used)
            QVERIFY2(Symbols::known(name), qPrintable(name));
    }

    // Lookup is exact: a null name, the ligature "mic" in place of its key "mic.fill", and a key
    // in other capitals all get the fallback. The last line is the counterpart, a real key giving
    // its ligature.
    void unknownNamesFallBack()
    {
        for (const QString &name :
             {QString(), QStringLiteral("no.such.symbol"), QStringLiteral("mic"), QStringLiteral("Mic.Fill")})
            QCOMPARE(Symbols::glyph(name), Symbols::fallback());
        QCOMPARE(Symbols::glyph(QStringLiteral("mic.fill")), QStringLiteral("mic"));
    }

    // The symbol menu reads in words: every scene symbol has a German name of its own,
    // never the dotted name of the show file.
    void sceneSymbolsHaveNames()
    {
        QSet<QString> seen;
        for (const QString &name : Palette::sceneIcons()) {
            const QString label = Symbols::label(name);
            // at(0) may not be called on an empty string, so the emptiness test has to stay in
            // front.
            QVERIFY2(!label.isEmpty() && !label.contains(u'.') && label.at(0).isUpper(), qPrintable(name));
            QVERIFY2(!seen.contains(label), qPrintable(label));
            seen.insert(label);
        }
        QCOMPARE(Symbols::label(QStringLiteral("mic.fill")), QStringLiteral("Mikrofon"));
        QCOMPARE(Symbols::label(QStringLiteral("no.such.symbol")), QString());
    }

    // Blue field, twelve yellow stars on a ring of a third of the height.
    void flagEmblem()
    {
        // 60 yields a picture 120 high, so the argument is half the height. The centre is (90, 60)
        // and the ring's radius 120 / 3 = 40.
        const QImage image = KalomirBrand::flagImage(60);
        QCOMPARE(image.size(), QSize(180, 120));
        QCOMPARE(image.pixelColor(1, 1), KalomirBrand::blue);
        QCOMPARE(image.pixelColor(90, 60), KalomirBrand::blue); // the ring's centre is empty
        // The row is 60 - 40 + 5 = 25, five pixels below the centre of the top star at (90, 20).
        // Blue there limits how far the star may reach towards the ring's centre.
        QCOMPARE(image.pixelColor(90, 60 - 60 / 3 * 2 + 5), KalomirBrand::blue);
        const double h = 120;
        for (int k = 0; k < 12; ++k) {
            const double a = k * M_PI / 6;
            // Rows count downwards, hence the minus for y. k = 0 gives (130, 60), k = 3 gives (90,
            // 20), and for k = 1 x is 124.64, cut to 124.
            const QPoint star(int(90 + std::cos(a) * h / 3), int(60 - std::sin(a) * h / 3));
            const QColor c = image.pixelColor(star);
            QVERIFY2(c.red() > 200 && c.green() > 150 && c.blue() < 100,
                     qPrintable(QStringLiteral("star %1 at %2,%3").arg(k).arg(star.x()).arg(star.y())));
        }
    }

    void zoomLabel_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("label");
        QTest::newRow("1.0") << 1.0 << "100 %";
        QTest::newRow("0.6") << 0.6 << "60 %";
        QTest::newRow("1.6") << 1.6 << "160 %";
        QTest::newRow("0.7 (69.99…)") << 0.7 << "70 %";
        // This value and the next are exact in binary, so 112.5 and -12.5 are true ties. Rounding
        // to even would give 112, and adding a half and rounding down would give -12.
        QTest::newRow("half up") << 1.125 << "113 %";
        QTest::newRow("half away from zero") << -0.125 << "-13 %";
    }
    void zoomLabel()
    {
        QFETCH(double, zoom);
        QFETCH(QString, label);
        QCOMPARE(ViewHelpers::zoomLabel(zoom), label);
    }

    void winSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSizeF>("size"); // invalid: nothing happens
        QTest::newRow("1280x800") << "1280x800" << QSizeF(1280, 800);
        QTest::newRow("fractions") << "1280.5x800.25" << QSizeF(1280.5, 800.25);
        // Parts between "x" that aren't numbers drop out before the count, so two numbers remain
        // here; "1x2x3" leaves three and is refused, "widexhigh" leaves none.
        QTest::newRow("word dropped") << "1280xbigx800" << QSizeF(1280, 800);
        QTest::newRow("single") << "1280" << QSizeF();
        QTest::newRow("words") << "widexhigh" << QSizeF();
        QTest::newRow("three") << "1x2x3" << QSizeF();
        QTest::newRow("empty") << "" << QSizeF();
        QTest::newRow("capital X is no separator") << "1280X800" << QSizeF();
    }
    void winSize()
    {
        QFETCH(QString, text);
        QFETCH(QSizeF, size);
        const auto parsed = ViewHelpers::parseWinSize(text);
        // A default QSizeF is -1 by -1 and thus invalid, which lets one column hold both an
        // expected size and an expected refusal.
        QCOMPARE(parsed.has_value(), size.isValid());
        if (parsed)
            QCOMPARE(*parsed, size);
    }

    void shortcutHints()
    {
#ifdef Q_OS_MACOS
        QCOMPARE(ViewHelpers::shortcutHint(QStringLiteral("Verkleinern (⌘−)")), QStringLiteral("Verkleinern (⌘−)"));
#else
        QCOMPARE(ViewHelpers::shortcutHint(QStringLiteral("Verkleinern (⌘−)")), QStringLiteral("Verkleinern (Strg+−)"));
        QCOMPARE(ViewHelpers::shortcutHint(QStringLiteral("Zurück auf 100 % (⌘0)")),
                 QStringLiteral("Zurück auf 100 % (Strg+0)"));
        // The second plus is the key itself, so just the modifier's name may change.
        QCOMPARE(ViewHelpers::shortcutLabel(QStringLiteral("Ctrl++")), QStringLiteral("Strg++"));
        QCOMPARE(ViewHelpers::shortcutLabel(QStringLiteral("Ctrl+E")), QStringLiteral("Strg+E"));
#endif
    }

    void trimBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces and tabs") << " \t10.0.0.1\t "
                                         << "10.0.0.1";
        QTest::newRow("inner kept") << " a b "
                                    << "a b";
        QTest::newRow("blank") << " \t \t"
                               << "";
        // QString::trimmed() would remove the newline as well; here it stays, and it also shields
        // what follows it from trimming.
        QTest::newRow("newline is not a blank") << "\n10.0.0.1"
                                                << "\n10.0.0.1";
    }
    void trimBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(MixerPicker::trimBlanks(text), trimmed);
    }
};

int main(int argc, char **argv)
{
    // Fonts and text layouts need a QGuiApplication, so it must exist before the tests run. qExec
    // returns the number of failed tests, which makes the exit status non-zero on failure.
    QGuiApplication app(argc, argv);
    TestUiSymbols tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_ui_symbols.moc"
