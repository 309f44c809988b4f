// A bouncing button: which presses count, on made-up times.
#include "PressBounce.h"

#include <QtTest>

class TestPressBounce : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a run of presses "device scene ms" and whether each counts ("+"/"-").
    void presses_data()
    {
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("counts");
        // The window is 300 ms from the last press that counted: 301 is 1 ms after 300.
        QTest::newRow("same key, same scene")
            << QStringList{"key:3 A 0", "key:3 A 299", "key:3 A 300", "key:3 A 301"} << "+-+-";
        QTest::newRow("another scene from the same key")
            << QStringList{"key:3 A 0", "key:3 B 40", "key:3 A 80", "key:3 A 120"} << "+++-";
        QTest::newRow("the same scene from another device")
            << QStringList{"key:3 A 0", "click A 10", "key:4 A 20", "osc:desk A 30", "click A 40"} << "++++-";
        // A bounce does not stretch the window.
        QTest::newRow("bounces inside the window") << QStringList{"click A 0", "click A 250", "click A 300"} << "+-+";
        // A clock that goes back never swallows a press.
        QTest::newRow("time going back") << QStringList{"click A 500", "click A 400"} << "++";
    }
    void presses()
    {
        QFETCH(QStringList, presses);
        QFETCH(QString, counts);
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        PressBounce bounce;
        QString got;
        for (const QString &press : presses) {
            const QStringList p = press.split(u' ');
            got += bounce.accept(p[0], p[1] == u"A" ? a : b, p[2].toLongLong()) ? u'+' : u'-';
        }
        QCOMPARE(got, counts);
    }

    // A foot switch bouncing 25 times, 40 ms apart: one press a 0.3 s window.
    void bouncingSwitch()
    {
        const QUuid scene = QUuid::createUuid();
        PressBounce bounce;
        QList<qint64> counted;
        for (qint64 at = 0; at < 25 * 40; at += 40)
            if (bounce.accept(QStringLiteral("key:1"), scene, at))
                counted << at;
        QCOMPARE(counted, (QList<qint64>{0, 320, 640, 960}));
    }
};

QTEST_APPLESS_MAIN(TestPressBounce)
#include "tst_pressbounce.moc"
