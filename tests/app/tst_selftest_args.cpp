// The self-test's command line, parsed without running anything (SelfTest::parseOptions).
#include "SelfTestArgs.h"

#include <QTest>

using SelfTest::Options;
using Mode = SelfTest::Options::Mode;

// Checks how the self-test's arguments turn into an Options value, without a network or a child
// process. parse() puts the program name and the switch in front, as on a real command line, and
// the tests compare the chosen mode and the parsed fields. Malformed or out-of-range values are
// expected to count as absent, leaving the field empty or at its default instead of raising an
// error.
class SelfTestArgsTest : public QObject
{
    Q_OBJECT

    static Options parse(const QStringList &args)
    {
        return SelfTest::parseOptions(QStringList{QStringLiteral("orvella"), QStringLiteral("--selftest")} + args);
    }

private slots:
    void modes_data()
    {
        QTest::addColumn<QStringList>("args");
        // Stored as a plain int so that QCOMPARE can print both values when a row fails.
        QTest::addColumn<int>("mode");
        QTest::newRow("nothing") << QStringList{} << int(Mode::missingHost);
        QTest::newRow("host") << QStringList{"host=1.2.3.4"} << int(Mode::switching);
        QTest::newRow("upload") << QStringList{"upload=a.png", "host=1.2.3.4"} << int(Mode::upload);
        QTest::newRow("upload without host") << QStringList{"upload=a.png"} << int(Mode::missingHost);
        // Discovery and scanning take priority over a given host and do not need one, while upload
        // and switching do.
        QTest::newRow("discover=1") << QStringList{"discover=1", "host=x"} << int(Mode::discover);
        // The usage text says "orvella --selftest discover"; the bare word used to be
        // ignored and the run ended with "host= fehlt".
        QTest::newRow("bare discover") << QStringList{"discover"} << int(Mode::discover);
        QTest::newRow("bare scan") << QStringList{"scan"} << int(Mode::scan);
        QTest::newRow("scan before host") << QStringList{"host=x", "scan=1"} << int(Mode::scan);
        // Only discover and scan work as bare words; host and upload without "=" are ignored.
        QTest::newRow("other bare words") << QStringList{"host", "upload"} << int(Mode::missingHost);
    }
    void modes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, mode);
        QCOMPARE(int(parse(args).mode), mode);
    }

    void switching()
    {
        // Output numbers become zero-based keys: aux1 gives key 0, and aux02, read as 2 despite
        // its leading zero, gives key 1. "aux=9" and "auxx=1" have no number and 65536 exceeds 16
        // bits, so those three add no route.
        const Options o = parse({"host=127.0.0.1:9910", "program=2", "aux1=3", "aux02=1000", "aux=9", "auxx=1",
                                 "aux3=65536", "mix=1", "stay=0.5", "program=7"});
        QCOMPARE(o.host, QStringLiteral("127.0.0.1:9910"));
        QCOMPARE(o.program, std::optional<quint16>(7)); // a later key replaces an earlier one
        QCOMPARE(o.routes, (QMap<int, quint16>{{0, 3}, {1, 1000}}));
        QCOMPARE(o.transition, SceneTransition::mix);
        QCOMPARE(o.stay, std::optional<double>(0.5));
    }

    void upload()
    {
        // Only the first "=" separates key and value, so a path may contain more of them. mp
        // counts from 1 and player from 0; without mp the first player is used.
        const Options o = parse({"host=h", "upload=/tmp/a=b.png", "mp=2"});
        QCOMPARE(o.upload, QStringLiteral("/tmp/a=b.png"));
        QCOMPARE(o.player, 1);
        QCOMPARE(parse({"host=h", "upload=x"}).player, 0);
    }

    // Found while moving the parser out for fuzz_selftest: "aux-2147483648=" and
    // "mp=-2147483648" made the old parser compute INT_MIN - 1 (undefined behaviour);
    // numbers below 1 are now none.
    void numbersOutOfRange()
    {
        const Options o = parse({"host=h", "aux-2147483648=5", "aux0=1", "aux-1=2", "mp=-2147483648"});
        QVERIFY(o.routes.isEmpty());
        QCOMPARE(o.player, 0);
        QCOMPARE(parse({"host=h", "mp=0"}).player, 0);
        // The largest int is still accepted, because subtracting 1 for the key cannot overflow at
        // this end.
        QCOMPARE(parse({"host=h", "aux2147483647=4"}).routes, (QMap<int, quint16>{{2147483646, 4}}));
        QCOMPARE(parse({"host=h", "program=-1"}).program, std::nullopt);
        // Any sign is refused, even a plus before a valid number.
        QCOMPARE(parse({"host=h", "program=+1"}).program, std::nullopt);
        QCOMPARE(parse({"host=h", "stay=inf"}).stay, std::nullopt);
        // 1e400 is too large for a double, so it is dropped just like the literal inf and nan.
        QCOMPARE(parse({"host=h", "stay=1e400"}).stay, std::nullopt);
        QCOMPARE(parse({"host=h", "stay=nan"}).stay, std::nullopt);
        // Only mix=1 selects a mix; another number leaves the default cut.
        QCOMPARE(parse({"host=h", "mix=2"}).transition, SceneTransition::cut);
    }
};

QTEST_GUILESS_MAIN(SelfTestArgsTest)
#include "tst_selftest_args.moc"
