/*
 * Runs the self-test mode chosen by the parsed command line and ends the process with 0 for
 * success, 1 for failure or 2 when no host was given. The upload and switching modes open a link
 * first, then act on it and check the state it mirrors; they end the process themselves, while
 * discovery and scan hand a status back to run(). Waiting goes through wait(), which keeps the
 * main event loop turning, so the link's state can change while the modes read as straight
 * sequences.
 */
#include "SelfTest.h"
#include "SelfTestArgs.h"

#include "ATEMConnection.h"
#include "Preferences.h"
#include "StillImage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace SelfTest {

namespace {

// The dash stands only for an absent value; source 0 prints as "0".
QString orDash(std::optional<quint16> v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

// One route from output 0 to source 3 gives "[(key: 0, value: 3)]", an empty map "[]". Keys count
// from 0, so what the command line calls aux1 appears here as key 0.
QString auxList(const AuxMap &aux)
{
    QStringList entries;
    for (auto it = aux.constBegin(); it != aux.constEnd(); ++it)
        entries.append(QStringLiteral("(key: %1, value: %2)").arg(it.key()).arg(it.value()));
    return u'[' + entries.join(QStringLiteral(", ")) + u']';
}

// Ends the process at once. The link's worker thread is still running, so static
// destructors must not run under it; the self-test has nothing else to write.
[[noreturn]] void finish(int status)
{
    // _Exit need not flush open streams, so buffered output could be lost without this.
    std::fflush(stdout);
    std::_Exit(status);
}

// The condition never holds, so the full time passes with events still handled; a plain sleep
// would stall the main thread.
void runEvents(double seconds)
{
    wait(seconds, [] { return false; });
}

// Connects with the log printed; returns once connected or after 6 s.
ATEMConnection *connectLink(const QString &host)
{
    auto *atem = new ATEMConnection(QCoreApplication::instance());
    // Set before connectTo(), so that the first lines of the connection attempt are printed too.
    atem->setLog([](const QString &line) { print(QStringLiteral("  [atem] ") + line); });
    atem->connectTo(host);
    // The outcome is not returned: callers must look at status() before using the link.
    wait(6.0, [atem] { return atem->status().kind == LinkStatus::connected; });
    return atem;
}

[[noreturn]] void uploadMode(const Options &options)
{
    ATEMConnection *atem = connectLink(options.host);
    if (atem->status().kind != LinkStatus::connected) {
        print(QStringLiteral("FAIL: keine Verbindung"));
        finish(1);
    }
    const int player = options.player;
    // Read only once connected, because the picture is converted to the size this switcher
    // reports.
    const QSize size = atem->videoPixelSize();
    const QString &path = options.upload;

    QElapsedTimer clock;
    clock.start();
    StillImage::Converted still;
    try {
        still = StillImage::convert(path, size.width(), size.height());
    } catch (const StillImage::Failure &) {
        print(QStringLiteral("FAIL: Bild nicht lesbar"));
        finish(1);
    }
    print(QStringLiteral("konvertiert %1x%2 in %3 s, md5 %4")
              .arg(size.width())
              .arg(size.height())
              .arg(QString::asprintf("%.2f", clock.nsecsElapsed() / 1e9), QString::fromLatin1(still.hash.toHex())));

    // The still slot listed for this player, or the slot with the player's own index if there is
    // no entry: mp=2 is player 1 and falls back to slot 1.
    const int slot = atem->mpStill().value(player, player);
    // From here the clock covers the upload alone, without the conversion.
    clock.restart();
    atem->setLog({});
    if (!atem->uploadStill(still.data, still.hash, slot, QFileInfo(path).completeBaseName(),
                           Preferences::intValue(QStringLiteral("stillUploadMode"), 0))) {
        // The session was lost while the picture was being converted.
        print(QStringLiteral("FAIL: keine Verbindung"));
        finish(1);
    }
    // Two waits, since no progress means both "not begun" and "over". Without the first, the
    // second could end before the upload has started. An upload that is over before a check sees
    // it costs at most this one second.
    wait(1.0, [atem] { return atem->uploadProgress().has_value(); });
    wait(120.0, [atem] { return !atem->uploadProgress().has_value(); });
    print(atem->uploadMessage().value_or(QStringLiteral("-")) + QStringLiteral(" · ")
          + QString::asprintf("%.1f", clock.nsecsElapsed() / 1e9) + QStringLiteral(" s"));
    finish(atem->uploadFailed() ? 1 : 0);
}

// With neither a program nor routes given, this only connects, prints the current state and ends
// with status 0.
[[noreturn]] void switchingMode(const Options &options)
{
    ATEMConnection *atem = connectLink(options.host);
    if (atem->status().kind != LinkStatus::connected) {
        print(QStringLiteral("FAIL: keine Verbindung (") + atem->status().describe() + u')');
        finish(1);
    }
    print(QStringLiteral("verbunden: %1 · Protokoll %2 · %3 Quellen")
              .arg(atem->productName(), atem->version(), QString::number(atem->sources().size())));
    print(QStringLiteral("vorher: program=%1 preview=%2 aux=%3")
              .arg(orDash(atem->program()), orDash(atem->preview()), auxList(atem->aux())));

    const std::optional<quint16> program = options.program;
    const QMap<int, quint16> &routes = options.routes;

    int status = 0;
    if (program || !routes.isEmpty()) {
        const SceneTransition transition = options.transition;
        atem->perform(program, transition, routes);
        // Compares the mirrored state with the request. A program that was not asked for is not
        // checked, and an aux output missing from the map counts as a mismatch: asking for 0 -> 5
        // fails on an empty map as well as on 0 -> 3.
        const auto matches = [&] {
            if (program && atem->program() != program)
                return false;
            for (auto it = routes.constBegin(); it != routes.constEnd(); ++it) {
                const auto found = atem->aux().constFind(it.key());
                if (found == atem->aux().constEnd() || *found != it.value())
                    return false;
            }
            return true;
        };
        wait(2.0, matches);
        print(QStringLiteral("nachher: program=%1 aux=%2").arg(orDash(atem->program()), auxList(atem->aux())));
        // Asked again because wait() does not tell whether the condition or the time limit ended
        // it.
        if (matches()) {
            print(QStringLiteral("OK"));
        } else {
            print(QStringLiteral("FAIL: Zustand stimmt nicht"));
            status = 1;
        }
    }

    // The line printed after the stay is information only; the exit status remains that of the
    // switching above.
    if (options.stay) {
        runEvents(*options.stay);
        print(QStringLiteral("noch verbunden: ")
              + (atem->status().kind == LinkStatus::connected ? QStringLiteral("true") : QStringLiteral("false")));
    }
    finish(status);
}

} // namespace

void print(const QString &line)
{
    // Always UTF-8, whatever the locale, with the newline in the same write as the text.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void wait(double seconds, const std::function<bool()> &done)
{
    // Written as a negation so that NaN, which fails every comparison, returns here as well. On
    // this path `done` is never called.
    if (!(seconds > 0.0))
        return;
    // The cap keeps the conversion to qint64 in range: 1e7 s becomes 1e10 ms, whereas a value such
    // as 1e300 would not fit.
    QDeadlineTimer deadline(qint64(std::min(seconds, 1e7) * 1000.0), Qt::PreciseTimer);
    QEventLoop loop;
    QTimer slice;
    slice.setTimerType(Qt::PreciseTimer);
    slice.setSingleShot(true);
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    // `done` is asked once before each slice, so a change is noticed up to about 20 ms late. The
    // last slice is cut to the time left, 7 ms for instance, but never below 1 ms.
    while (!deadline.hasExpired() && !done()) {
        // One 20 ms slice of main-thread event processing (sleeps while idle).
        slice.start(int(std::min<qint64>(20, std::max<qint64>(1, deadline.remainingTime()))));
        loop.exec();
    }
}

#ifndef ORVELLA_HAVE_DISCOVERY
// Both functions here take the place of the real modes when discovery is not built in, so run()
// links either way; the two sets of definitions must not be built together.
int runDiscovery()
{
    print(QStringLiteral("discover: in diesem Build nicht verfügbar"));
    return 1;
}
int runScan()
{
    print(QStringLiteral("scan: in diesem Build nicht verfügbar"));
    return 1;
}
#endif

void run(const QStringList &arguments)
{
    const Options options = parseOptions(arguments);
    // No case needs a break: finish() and both mode functions never return.
    switch (options.mode) {
    case Options::Mode::discover: finish(runDiscovery());
    case Options::Mode::upload: uploadMode(options);
    case Options::Mode::scan: finish(runScan());
    case Options::Mode::switching: switchingMode(options);
    case Options::Mode::missingHost: break;
    }
    print(QStringLiteral("host= fehlt"));
    finish(2);
}

} // namespace SelfTest
