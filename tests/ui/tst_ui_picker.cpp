// The mixer button and its panel over a real switcher link (against orvella-sim on
// loopback) and a discovery fed by hand.

#include "HostText.h"
#include "MixerPicker.h"
#include "PanelLink.h"
#include "PracticeSwitcher.h"
#include "RolavoClient.h"
#include "UiFixture.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <signal.h>

namespace {

// A loopback port that takes hellos and never answers: the link stays "connecting".
struct SilentPeer
{
    // Port 0 lets the system pick a free port, so peers in one test cannot collide. The socket
    // stays bound as long as the object lives. On a closed port the system could answer with an
    // error of its own, and the link would no longer see plain silence.
    SilentPeer() { socket.bind(QHostAddress::LocalHost, 0); }
    // The port is part of the text. Tests compare this exact string with the link's host, the
    // remembered host and the entry names.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(socket.localPort()); }
    QUdpSocket socket;
};

// Reads the show as it lies on disk, so a test can tell a saved change from one that is still in
// the model. A file that cannot be opened gives an empty object, and a lookup in that gives an
// empty string.
QJsonObject showFile(AppModel *model)
{
    QFile f(model->show()->fileURL());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Types text into the window's focus item, one key at a time.
void type(QWindow *window, const QString &text)
{
    // toLatin1() turns a character outside Latin-1 into 0, so this suits addresses and blanks. The
    // target must already have the focus, which is why callers wait for hasActiveFocus first.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

QString text(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// Signal 0 delivers nothing and just checks that the process can be signalled. The pid > 0 guard
// matters because kill() takes 0 and negative numbers as process groups. An ended child still
// counts until it is reaped, so callers poll for its end.
bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// The practice switcher of a window, looking for the simulator in the build.
PracticeSwitcher *practiceOf(Shell &shell)
{
    // absolutePath() drops the file name and leaves the directory to search. Call this before the
    // action is triggered, as the start looks for the simulator there.
    PracticeSwitcher *practice = shell.app->practice();
    practice->setSearchDirs({QFileInfo(QStringLiteral(ORVELLA_SIM_PATH)).absolutePath()});
    return practice;
}

// Fires the menu action itself instead of clicking through the menu. A QVERIFY that fails in here
// returns from this helper alone: the test is marked as failed, but its caller runs on.
void triggerPractice(Shell &shell)
{
    auto *action = shell.window->findChild<QObject *>(QStringLiteral("actionPractice"));
    QVERIFY(action);
    QVERIFY(action->property("enabled").toBool());
    QVERIFY(QMetaObject::invokeMethod(action, "trigger"));
}

// Waits for a dialog of the window to open, checks its text and presses one button;
// "Return" presses that key instead, which answers with the default button.
void answer(Shell &shell, const QString &dialog, const QString &text, const QString &button)
{
    QObject *d = nullptr; // made when it first opens
    // The assignment is repeated on every poll until the dialog exists, and the extra parentheses
    // mark it as intended. "opened" then turns true after the enter transition, so the click below
    // does not land on a moving dialog.
    QTRY_VERIFY((d = shell.find<QObject>(dialog)));
    QTRY_VERIFY(d->property("opened").toBool());
    QVERIFY(shell.settle());
    // The parameter named text hides the helper of that name, hence the "::". The label is found
    // by convention: the dialog "switchQuestion" holds "switchQuestionText".
    QCOMPARE(::text(shell.find(dialog + QStringLiteral("Text"))), text);
    if (button == u"Return")
        QTest::keyClick(shell.window, Qt::Key_Return);
    else
        shell.click(shell.find(button));
    // A dialog stays visible through its exit transition. Waiting for the end keeps it from
    // covering what the caller clicks next.
    QTRY_VERIFY(!d->property("visible").toBool());
}

} // namespace

// QtTest runs each function once per row of its _data partner, and each row builds its own Shell,
// so no window state carries over. Where a test needs a simulator or a silent peer, it is declared
// before the Shell. Destruction runs in reverse order, so the peer outlives the window that talks
// to it.
class TestUiPicker : public QObject
{
    Q_OBJECT

    static bool openPanel(Shell &shell)
    {
        // The button toggles, so a click on an open panel would close it. This check makes the
        // helper usable in either state. The wait ends after 3 seconds, and settle() runs just
        // when the panel did open.
        if (!shell.popoverOpen())
            shell.click(shell.find(QStringLiteral("mixerButton")));
        return QTest::qWaitFor([&] { return shell.popoverOpen(); }, 3000) && shell.settle();
    }

private slots:
    // QtTest calls init() before each test function and again before each data row. Tests such as
    // manualAddress count on starting without a remembered address.
    void init() { clearShowAndPreferences(); }

    // Button title and dot, and the panel's bottom row, for each state of the link.
    void statusRows_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("idle") << "idle";
        QTest::newRow("connecting") << "connecting";
        QTest::newRow("connected") << "connected";
        QTest::newRow("failed") << "failed";
        QTest::newRow("lost, trying again") << "lost";
    }
    void statusRows()
    {
        QFETCH(QString, state);
        SilentPeer silent;
        std::unique_ptr<SimProcess> sim;
        // "idle" and "connecting" need no simulator. For "connecting" the silent peer is the
        // target, so the state holds as long as the test looks at it.
        if (state == u"connected" || state == u"lost")
            sim = std::make_unique<SimProcess>();
        if (state == u"failed")
            sim = std::make_unique<SimProcess>(QStringList{QStringLiteral("--refuse-all")});
        if (sim && !sim->ok())
            QSKIP("orvella-sim did not start");
        Shell shell;
        QVERIFY(shell.show());
        ATEMConnection *atem = shell.model->atem();
        const QString host = sim ? sim->address() : silent.address();
        if (state != u"idle")
            atem->connectTo(host);
        // The link has to be established once before the simulator goes. A link that never
        // connected would also show Connecting, but with no product name for the title.
        if (state == u"lost") {
            QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connected), 10000);
            sim->stop();
        }
        // "connecting" and "lost" share one status kind and differ just in the title checked
        // below. The last branch is "failed".
        const auto want = state == u"idle"                             ? ATEMConnection::Idle
                          : state == u"connecting" || state == u"lost" ? ATEMConnection::Connecting
                          : state == u"connected"                      ? ATEMConnection::Connected
                                                                       : ATEMConnection::Failed;
        // statusKind() is compared as an int, so the enum value is cast: QCOMPARE wants the same
        // type on both sides.
        QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(want), 10000);

        QString title;
        QColor dot;
        if (state == u"idle") {
            title = QStringLiteral("Kein Mischer verbunden");
            dot = QColor(0x8e, 0x8e, 0x93);
        } else if (state == u"connecting") {
            title = QStringLiteral("Verbinde mit ") + host + QStringLiteral(" …");
            dot = QColor(0xff, 0x9f, 0x0a);
        } else if (state == u"lost") {
            // The product name must survive the loss of the link, as the title still names the
            // switcher. Checking that it is not empty keeps the comparison below from passing on a
            // title with a gap in it.
            QVERIFY(!atem->productName().isEmpty());
            title = QStringLiteral("Verbindung zu „%1“ unterbrochen – verbinde neu …").arg(atem->productName());
            dot = QColor(0xff, 0x9f, 0x0a);
        } else if (state == u"connected") {
            QVERIFY(!atem->productName().isEmpty());
            title = atem->productName();
            dot = QColor(0x30, 0xd1, 0x58);
        } else {
            // The expected title comes from the link itself, so an empty status would match an
            // empty title. This check rules that out.
            QVERIFY(!atem->statusText().isEmpty());
            title = atem->statusText();
            dot = QColor(0xff, 0x45, 0x3a);
        }
        QCOMPARE(text(shell.find(QStringLiteral("mixerTitle"))), title);
        QCOMPARE(shell.find(QStringLiteral("mixerDot"))->property("color").value<QColor>(), dot);

        QVERIFY(openPanel(shell));
        auto *row = shell.popoverItem(QStringLiteral("connectionRow"));
        // The row also shows while connecting, after a failure and while reconnecting, so an
        // attempt can be ended from the panel as well. The version text is filled just in the
        // connected state and is empty in the other three.
        QCOMPARE(row->isVisible(), state != u"idle");
        if (state != u"idle") {
            QVERIFY(shell.popoverItem(QStringLiteral("disconnectButton"))->isVisible());
            QCOMPARE(text(shell.popoverItem(QStringLiteral("versionText"))),
                     state == u"connected"
                         ? atem->productName() + QStringLiteral(" · Firmware-Protokoll ") + atem->version()
                         : QString());
        }
    }

    // The control interface's line at the panel's foot: absent while off, where it
    // listens while on, the reason in red when it could not listen.
    void remoteStatusLine_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("off") << "off";
        QTest::newRow("on") << "on";
        QTest::newRow("port in use") << "in use";
    }
    void remoteStatusLine()
    {
        QFETCH(QString, mode);
        // Listening on port 0 yields a port number that is free right now. For "on" the holder
        // gives it up so the program can take it. For "in use" it keeps listening, so the
        // program's own attempt has to fail.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        const quint16 port = holder.serverPort();
        if (mode == u"on")
            holder.close();
        // The options are set before the Shell is built, so they are in place when the program
        // starts up. With "off" no port is given at all.
        if (mode != u"off")
            Preferences::setCommandLine({"orvella", "-controlPort", QString::number(port)});
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(openPanel(shell));
        auto *line = shell.popoverItem(QStringLiteral("remoteStatus"));
        QVERIFY(line);
        QCOMPARE(line->isVisible(), mode != u"off");
        // A hidden line has no text or colour worth checking, so "off" ends here.
        if (mode == u"off")
            return;
        const bool on = mode == u"on";
        QCOMPARE(text(line), on ? QStringLiteral("Fernsteuerung: 127.0.0.1:%1").arg(port)
                                : QStringLiteral("Fernsteuerung aus: Port %1 ist schon belegt.").arg(port));
        QCOMPARE(line->property("color").value<QColor>(), on ? QColor(0x98, 0x98, 0x9f) : QColor(0xff, 0x45, 0x3a));
    }

    // Pairing a tablet: the link with the token and its QR code appear only when asked
    // for, and are gone once the panel has closed (the token is a password).
    void tabletPairing()
    {
        // The probe lives in a block of its own. Its destructor closes the socket at the brace,
        // and the port is free again for the program.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        // The token holds a blank, a slash and an umlaut, none of which may stand in the link as
        // they are. The blank becomes %20, the slash %2F, and the ä its two UTF-8 bytes %C3%A4,
        // which gives "Pult%207%2F%C3%A4" below.
        Preferences::setCommandLine({"orvella", "-controlPort", QString::number(port), "-controlToken", "Pult 7/ä"});
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(openPanel(shell));
        auto *pairing = shell.popoverItem(QStringLiteral("panelPairing"));
        QVERIFY(pairing);
        QVERIFY(!pairing->isVisible());
        shell.click(shell.popoverItem(QStringLiteral("panelButton")));
        QTRY_VERIFY(pairing->isVisible());
        const QString url = shell.popoverItem(QStringLiteral("panelUrl"))->property("text").toString();
        // The token stands behind the "#". Browsers keep that part to themselves and do not send
        // it with the request.
        QCOMPARE(url, QStringLiteral("http://127.0.0.1:%1/#t=Pult%207%2F%C3%A4").arg(port));
        // The code must carry the same text as the link shown beside it. A QR code of version v
        // has 17 + 4·v modules a side, so version 3 gives 17 + 12 = 29.
        auto *qr = shell.popoverItem(QStringLiteral("panelQr"));
        QCOMPARE(qr->property("text").toString(), url);
        // Version 3 or more for a link of this length: 29 modules a side and up.
        QVERIFY(qr->property("modules").toInt() >= 29);
        QVERIFY(shell.popoverItem(QStringLiteral("panelHint"))->isVisible());

        QTest::keyClick(shell.window, Qt::Key_Escape);
        QTRY_VERIFY(!shell.popoverOpen());
        // Opening the panel again must start without the pairing part. The address text is checked
        // as well as the visibility, since a hidden item could still hold the token.
        QVERIFY(openPanel(shell));
        QVERIFY(!shell.popoverItem(QStringLiteral("panelPairing"))->isVisible());
        QCOMPARE(shell.popoverItem(QStringLiteral("panelUrl"))->property("text").toString(), QString());
    }

    // The link for each kind of address.
    void panelLinkFor_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QString>("url");
        // With no address given the link falls back to loopback, and with no token the "#t=" part
        // is left out altogether.
        QTest::newRow("loopback") << QString() << QByteArray() << "http://127.0.0.1:8765/";
        QTest::newRow("localhost") << "localhost" << QByteArray("abc") << "http://127.0.0.1:8765/#t=abc";
        // The blanks around the address are trimmed. "-" and "_" are allowed in a link and stay as
        // they are in the token.
        QTest::newRow("named") << " 192.168.10.20 " << QByteArray("q3N8-_x") << "http://192.168.10.20:8765/#t=q3N8-_x";
        // An IPv6 address goes into brackets, or its colons would run into the one before the
        // port. "&" and "=" in the token become %26 and %3D, so "a&t=b" stays one value and does
        // not read as a second "t".
        QTest::newRow("ipv6") << "fd00::5" << QByteArray("a&t=b") << "http://[fd00::5]:8765/#t=a%26t%3Db";
    }
    void panelLinkFor()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, token);
        QFETCH(QString, url);
        // linkFor is a static function of its arguments, so this needs neither a window nor an
        // open port.
        QCOMPARE(PanelLink::linkFor(8765, address, token), url);
    }

    // The OSC line beneath it: absent while off, the port and the plain warning that
    // OSC has no login while on, the reason in red when it could not listen.
    void oscStatusLine_data()
    {
        QTest::addColumn<QString>("allow");
        QTest::addColumn<QString>("status"); // %1: the port; empty: off
        QTest::addColumn<bool>("failed");
        // An empty status marks the row in which the test passes no OSC options. The value of
        // "allow" is not used then.
        QTest::newRow("off") << QString() << QString() << false;
        // An empty allow list still means on: the line then speaks of this computer alone and
        // names the loopback address. As soon as a list is given, the next row's text names the
        // port and repeats the list.
        QTest::newRow("this machine") << ""
                                      << "OSC: 127.0.0.1:%1 · ohne Anmeldung, nur von diesem Rechner" << false;
        QTest::newRow("beyond it")
            << "127.0.0.1,192.168.10.0/24"
            << "OSC: Port %1 · ohne Anmeldung – schalten kann jeder Absender aus 127.0.0.1, 192.168.10.0/24" << false;
        // One entry that is neither an address nor a network keeps OSC off, and the line quotes
        // that entry. The text has no %1, so the arg() call in the test leaves it as it is.
        QTest::newRow("bad entry")
            << "studio"
            << "OSC aus: oscAllow „studio“ ist weder eine IP-Adresse noch ein Netz (z. B. 192.168.10.0/24)." << true;
    }
    void oscStatusLine()
    {
        QFETCH(QString, allow);
        QFETCH(QString, status);
        QFETCH(bool, failed);
        // The probe is a UDP socket, because UDP and TCP number their ports separately: a free TCP
        // port says nothing about the UDP port of the same number. The block closes it again
        // before the program starts.
        quint16 port = 0;
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }
        if (!status.isEmpty())
            Preferences::setCommandLine({"orvella", "-oscPort", QString::number(port), "-oscAllow", allow});
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(openPanel(shell));
        auto *line = shell.popoverItem(QStringLiteral("oscStatus"));
        QVERIFY(line);
        QCOMPARE(line->isVisible(), !status.isEmpty());
        if (status.isEmpty())
            return;
        QCOMPARE(text(line), status.arg(port));
        QCOMPARE(line->property("color").value<QColor>(), failed ? QColor(0xff, 0x45, 0x3a) : QColor(0x98, 0x98, 0x9f));
    }

    // The searching row shows whenever the list is empty, scan or no scan; found
    // switchers are listed by name with address and origin.
    void entriesFromDiscovery()
    {
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(openPanel(shell));
        // No scan runs here, yet the searching row is expected. What counts is the empty list.
        QVERIFY(!shell.model->discovery()->scanning());
        QVERIFY(shell.popoverItem(QStringLiteral("searchingRow"))->isVisible());
        QVERIFY(!shell.popoverItem(QStringLiteral("mixerList"))->isVisible());

        // One switcher comes by each way, so both origins can be compared in one list. The scan
        // knows just addresses, while the Bonjour one brings a name.
        shell.bonjour->appear(QStringLiteral("Studio Zwei"), QStringLiteral("10.0.0.7"));
        shell.scan->hosts = {QStringLiteral("10.0.0.9")};
        shell.model->discovery()->scanSubnet();
        QTRY_COMPARE(shell.model->discovery()->mixers().size(), 2);
        QVERIFY(shell.settle());
        QVERIFY(!shell.popoverItem(QStringLiteral("searchingRow"))->isVisible());
        // An entry's object name is built from the switcher's address, not from its place in the
        // list, so it can be found whatever the order.
        auto *scanned = shell.popoverItem(QStringLiteral("mixerEntry_10.0.0.9"));
        auto *bonjour = shell.popoverItem(QStringLiteral("mixerEntry_10.0.0.7"));
        QVERIFY(scanned && bonjour);
        // A scanned switcher has no name of its own, so it is listed as "ATEM " and its address.
        QCOMPARE(text(Shell::findIn<QQuickItem>(scanned, QStringLiteral("entryName"))),
                 QStringLiteral("ATEM 10.0.0.9"));
        QCOMPARE(text(Shell::findIn<QQuickItem>(scanned, QStringLiteral("entryDetail"))),
                 QStringLiteral("10.0.0.9 · Netzsuche"));
        QCOMPARE(text(Shell::findIn<QQuickItem>(bonjour, QStringLiteral("entryName"))), QStringLiteral("Studio Zwei"));
        QCOMPARE(text(Shell::findIn<QQuickItem>(bonjour, QStringLiteral("entryDetail"))),
                 QStringLiteral("10.0.0.7 · Bonjour"));
        // In the discovery's order ("ATEM …" before "Studio …").
        QVERIFY(scanned->y() < bonjour->y());
        // The link is idle, so no entry may carry the tick.
        QVERIFY(!Shell::findIn<QQuickItem>(scanned, QStringLiteral("entryTick"))->isVisible());
    }

    // Many switchers: the list scrolls inside the panel, which stays below its button
    // and inside the window; an entry keeps its delegate when others arrive.
    void longListScrolls()
    {
        Shell shell;
        // The window is kept low on purpose for this test: 41 entries cannot fit into 420 pixels,
        // so the list has to scroll.
        shell.window->resize(900, 420);
        QVERIFY(shell.show());
        shell.bonjour->appear(QStringLiteral("Studio Zwei"), QStringLiteral("10.0.0.7"));
        QVERIFY(openPanel(shell));
        // This pointer is compared again after the others have arrived. A list that rebuilt its
        // entries would give a different object for the same address.
        auto *first = shell.popoverItem(QStringLiteral("mixerEntry_10.0.0.7"));
        QVERIFY(first);
        for (int i = 10; i < 50; ++i)
            shell.scan->hosts << QStringLiteral("10.0.1.%1").arg(i);
        shell.model->discovery()->scanSubnet();
        QTRY_COMPARE(shell.model->discovery()->mixers().size(), 41);
        QVERIFY(shell.settle());
        QCOMPARE(shell.popoverItem(QStringLiteral("mixerEntry_10.0.0.7")), first);
        auto *panel = shell.popover()->property("contentItem").value<QQuickItem *>();
        auto *button = shell.find(QStringLiteral("mixerButton"));
        // The panel and the button have different parents, so their own coordinates cannot be
        // compared. Both are mapped to the scene, whose origin is the window's top left corner.
        const QRectF panelRect = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        const qreal buttonBottom = button->mapToScene(QPointF(0, button->height())).y();
        QVERIFY2(panelRect.top() >= buttonBottom, qPrintable(QString::number(panelRect.top())));
        QVERIFY2(panelRect.bottom() <= shell.window->height(), qPrintable(QString::number(panelRect.bottom())));
        auto *scroll = shell.popoverItem(QStringLiteral("mixerScroll"));
        auto *list = shell.popoverItem(QStringLiteral("mixerList"));
        // The visible part must be lower than its content, or nothing would scroll and the checks
        // above would prove little.
        QVERIFY(scroll->height() < list->height());
        // The controls below the list are still in reach.
        QVERIFY(shell.popoverItem(QStringLiteral("connectButton"))->isVisible());
    }

    void scanButton()
    {
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(openPanel(shell));
        auto *button = shell.popoverItem(QStringLiteral("scanButton"));
        auto *indicator = shell.popoverItem(QStringLiteral("scanIndicator"));
        QVERIFY(button->isEnabled());
        QVERIFY(!indicator->isVisible());
        shell.scan->hosts = {QStringLiteral("10.0.0.9")};
        // The scan is held open until release(), so the state in between can be looked at without
        // racing against its end.
        shell.scan->hold();
        shell.click(button);
        QVERIFY(shell.model->discovery()->scanning());
        QVERIFY(shell.settle());
        QVERIFY(!button->isEnabled());
        QVERIFY(indicator->isVisible());
        // A second click during the scan must neither start another one, which the call count of 1
        // confirms below, nor fall through and close the panel.
        shell.click(button);
        QVERIFY(shell.popoverOpen());
        shell.scan->release();
        QTRY_VERIFY(!shell.model->discovery()->scanning());
        QCOMPARE(shell.scan->calls, 1);
        QVERIFY(button->isEnabled());
        QVERIFY(shell.popoverOpen());
        QTRY_VERIFY(shell.popoverItem(QStringLiteral("mixerEntry_10.0.0.9")));
    }

    // Restarting must start as many new browsers as there were before. The fixture's list keeps
    // the old ones too, so it doubles: from 1 to 2, or from 2 to 4. The panel stays open
    // meanwhile.
    void restartButton()
    {
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(openPanel(shell));
        const qsizetype before = shell.bonjour->browsers.size();
        QVERIFY(before > 0);
        auto *restart = shell.popoverItem(QStringLiteral("restartButton"));
        QCOMPARE(restart->property("toolTip").toString(), QStringLiteral("Bonjour-Suche neu starten"));
        shell.click(restart);
        QCOMPARE(shell.bonjour->browsers.size(), 2 * before);
        QVERIFY(shell.popoverOpen());
    }

    // Blank addresses do nothing; a typed one is trimmed, remembered, saved and
    // connected to, and the panel closes with the text kept in the field.
    // An address by hand outside every local subnet gets the router hint below the
    // field, judged against the interface list the test gives; it still connects.
    void offNetworkHint_data()
    {
        // The typed text may carry a port and blanks, which must not change the verdict. Names,
        // IPv6 addresses and an empty field get no hint, as they cannot be judged against IPv4
        // subnets.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("hint");
        QTest::newRow("same subnet") << "10.1.2.77" << false;
        QTest::newRow("same subnet with port") << "10.1.2.77:9910" << false;
        QTest::newRow("other subnet") << "192.168.10.240" << true;
        QTest::newRow("other subnet with port and blanks") << " 172.16.0.9:9911\t" << true;
        QTest::newRow("second interface") << "10.9.0.3" << false;
        QTest::newRow("interface that is down") << "10.7.0.3" << true;
        QTest::newRow("loopback") << "127.0.0.1:9910" << false;
        QTest::newRow("a name") << "regie.local" << false;
        QTest::newRow("IPv6") << "fe80::1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void offNetworkHint()
    {
        QFETCH(QString, typed);
        QFETCH(bool, hint);
        using IA = SubnetScanner::InterfaceAddress;
        MixerPicker::setInterfaceSource([] {
            return std::optional<QList<IA>>(QList<IA>{{true, true, 0x7F000001u, 0xFF000000u},
                                                      {true, false, 0x0A01022Au, 0xFFFFFF00u}, // 10.1.2.42/24
                                                      {true, false, 0x0A090001u, 0xFFFF0000u}, // 10.9.0.1/16
                                                      {false, false, 0x0A070001u, 0xFFFF0000u}});
        });
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(openPanel(shell));
        // Setting the picker's property puts the text in exactly as given, with tabs that are
        // awkward to type into a field.
        auto *picker = shell.popover()->property("picker").value<QObject *>();
        picker->setProperty("manual", typed);
        QVERIFY(shell.settle());
        auto *label = shell.popoverItem(QStringLiteral("offNetworkHint"));
        QCOMPARE(label->isVisible(), hint);
        // The label keeps its text while hidden, so this holds for the rows without a hint too.
        QCOMPARE(text(label), QStringLiteral("Diese Adresse liegt in keinem lokalen Netz – ist der Mischer über "
                                             "einen Router erreichbar?"));
        // Connecting stays possible (not tried here: nothing may leave loopback).
        if (hint)
            QVERIFY(shell.popoverItem(QStringLiteral("connectButton"))->isEnabled());
        // The source is static and outlives this Shell. It is taken back so that later tests do
        // not judge addresses by the list above.
        MixerPicker::setInterfaceSource({});
    }

    void manualAddress()
    {
        SilentPeer silent;
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(openPanel(shell));
        auto *field = shell.popoverItem(QStringLiteral("manualField"));
        auto *connect = shell.popoverItem(QStringLiteral("connectButton"));
        QCOMPARE(text(field), QString());
        QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("z. B. 192.168.10.240"));
        QVERIFY(!connect->isEnabled());

        shell.click(field);
        // Key events go to the window's focus item. Typing before the field has the focus would
        // lose the first characters.
        QTRY_VERIFY(field->hasActiveFocus());
        type(shell.window, QStringLiteral("   "));
        QCOMPARE(text(field), QStringLiteral("   "));
        QVERIFY(!connect->isEnabled());
        // Return reaches the picker without the button, so the disabled button alone does not
        // cover this case. Blanks must leave the panel open, the remembered address unset and the
        // link idle.
        QTest::keyClick(shell.window, Qt::Key_Return);
        QVERIFY(shell.popoverOpen());
        QCOMPARE(shell.model->show()->lastHost(), std::optional<QString>());
        QCOMPARE(shell.model->atem()->statusKind(), int(ATEMConnection::Idle));

        auto *picker = shell.popover()->property("picker").value<QObject *>();
        picker->setProperty("manual", QStringLiteral(" \t "));
        QVERIFY(!connect->isEnabled());
        // Blank and tab on both sides: the address is used trimmed everywhere below, while the
        // field keeps the text just as it was entered.
        picker->setProperty("manual", QStringLiteral("\t ") + silent.address() + QStringLiteral(" \t"));
        QVERIFY(connect->isEnabled());
        shell.click(connect);
        QTRY_VERIFY(!shell.popoverOpen());
        QCOMPARE(shell.model->show()->lastHost(), std::optional<QString>(silent.address()));
        // The model and the file are checked separately, as the address must also have been
        // written to disk by the time the panel has closed.
        QCOMPARE(showFile(shell.model).value(QStringLiteral("lastHost")).toString(), silent.address());
        QCOMPARE(shell.model->atem()->host(), silent.address());
        QCOMPARE(text(field), QStringLiteral("\t ") + silent.address() + QStringLiteral(" \t"));

        // Shown again, the field starts from the remembered address.
        picker->setProperty("manual", QStringLiteral("anything"));
        // The leftover "anything" must be gone now: opening fills the field from the remembered
        // address and not from what it held last.
        QVERIFY(openPanel(shell));
        QCOMPARE(text(field), silent.address());
    }

    void returnConnects()
    {
        SilentPeer silent;
        Shell shell;
        QVERIFY(shell.show());
        QVERIFY(openPanel(shell));
        auto *field = shell.popoverItem(QStringLiteral("manualField"));
        shell.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // The leading blanks are trimmed on this way too, so the remembered host equals the plain
        // address.
        type(shell.window, QStringLiteral("  ") + silent.address());
        QTest::keyClick(shell.window, Qt::Key_Return);
        QTRY_VERIFY(!shell.popoverOpen());
        QCOMPARE(shell.model->show()->lastHost(), std::optional<QString>(silent.address()));
        // The silent peer does not answer, so the link is reliably still trying here.
        QCOMPARE(shell.model->atem()->statusKind(), int(ATEMConnection::Connecting));
    }

    // A found switcher connects on click; its tick follows the established connection,
    // not the attempt. "Trennen" forgets the address for good.
    void chooseAndDisconnect()
    {
        SimProcess sim;
        if (!sim.ok())
            QSKIP("orvella-sim did not start");
        SilentPeer silent;
        Shell shell;
        QVERIFY(shell.show());
        // The hand-fed scan reports addresses with ports so the entries lead to loopback.
        shell.scan->hosts = {silent.address(), sim.address()};
        // Both peers enter the list through the scan, so their entries are named after address and
        // port.
        shell.model->discovery()->scanSubnet();
        QTRY_COMPARE(shell.model->discovery()->mixers().size(), 2);

        QVERIFY(openPanel(shell));
        shell.click(shell.popoverItem(QStringLiteral("mixerEntry_") + silent.address()));
        QTRY_VERIFY(!shell.popoverOpen());
        QCOMPARE(shell.model->show()->lastHost(), std::optional<QString>(silent.address()));
        QCOMPARE(shell.model->atem()->statusKind(), int(ATEMConnection::Connecting));
        // The address is already remembered and the link is trying it, but the tick has to wait
        // for an established connection.
        QVERIFY(openPanel(shell));
        auto *silentEntry = shell.popoverItem(QStringLiteral("mixerEntry_") + silent.address());
        QVERIFY(!Shell::findIn<QQuickItem>(silentEntry, QStringLiteral("entryTick"))->isVisible());

        // The link is still trying the silent peer, which is enough to be asked. No product name
        // is known yet, so the question names the old switcher by its address, and the new one by
        // its entry's name.
        shell.click(shell.popoverItem(QStringLiteral("mixerEntry_") + sim.address()));
        answer(shell, QStringLiteral("switchQuestion"),
               QStringLiteral("Verbindung zu „%1“ trennen und mit „ATEM %2“ verbinden?")
                   .arg(silent.address(), sim.address()),
               QStringLiteral("switchConfirm"));
        QTRY_VERIFY(!shell.popoverOpen());
        QTRY_COMPARE_WITH_TIMEOUT(shell.model->atem()->statusKind(), int(ATEMConnection::Connected), 10000);
        QVERIFY(openPanel(shell));
        auto *simEntry = shell.popoverItem(QStringLiteral("mixerEntry_") + sim.address());
        QTRY_VERIFY(Shell::findIn<QQuickItem>(simEntry, QStringLiteral("entryTick"))->isVisible());
        // The pointer from before is still good, as the list keeps an entry's delegate while its
        // address stays listed.
        QVERIFY(!Shell::findIn<QQuickItem>(silentEntry, QStringLiteral("entryTick"))->isVisible());
        QCOMPARE(text(shell.popoverItem(QStringLiteral("manualField"))), sim.address());

        // Disconnecting acts at once and leaves the panel open. The address is taken out of the
        // show in memory, and in the file the key itself is gone rather than left empty.
        shell.click(shell.popoverItem(QStringLiteral("disconnectButton")));
        QVERIFY(shell.popoverOpen());
        QCOMPARE(shell.model->atem()->statusKind(), int(ATEMConnection::Idle));
        QCOMPARE(shell.model->show()->lastHost(), std::optional<QString>());
        QVERIFY(!showFile(shell.model).contains(QStringLiteral("lastHost")));
        QVERIFY(shell.settle());
        QVERIFY(!shell.popoverItem(QStringLiteral("connectionRow"))->isVisible());
        QVERIFY(!Shell::findIn<QQuickItem>(simEntry, QStringLiteral("entryTick"))->isVisible());
        QCOMPARE(text(shell.find(QStringLiteral("mixerTitle"))), QStringLiteral("Kein Mischer verbunden"));

        QTest::keyClick(shell.window, Qt::Key_Escape);
        QTRY_VERIFY(!shell.popoverOpen());
        QVERIFY(!shell.find(QStringLiteral("mixerButton"))->property("open").toBool());
        // With no address remembered the field starts empty again.
        QVERIFY(openPanel(shell));
        QCOMPARE(text(shell.popoverItem(QStringLiteral("manualField"))), QString());
    }

    // "Hilfe → Übungsmischer starten": the simulator comes up on loopback, link and cue
    // client go to it, the button says so; connecting elsewhere or "Trennen" ends it and
    // brings the saved cue address back. The remembered switcher is left alone.
    void practiceSwitcher_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("another switcher") << true;
        QTest::newRow("Trennen") << false;
    }
    void practiceSwitcher()
    {
        QFETCH(bool, elsewhere);
        SilentPeer silent;
        Shell shell;
        QVERIFY(shell.show());
        PracticeSwitcher *practice = practiceOf(shell);
        // The cue client's address is noted before the start. Both ways out of practice must bring
        // exactly this one back.
        const QString savedCueHost = shell.model->rolavo()->host();
        triggerPractice(shell);
        // The process needs time to come up, so this polls for up to 10 seconds. If it never
        // becomes active, the switcher's own error text is the failure message.
        QTRY_VERIFY2_WITH_TIMEOUT(practice->active(), qPrintable(practice->error()), 10000);
        const qint64 pid = practice->processId();
        QVERIFY(processAlive(pid));
        QVERIFY(practice->switcherHost().startsWith(QStringLiteral("127.0.0.1:")));
        QTRY_COMPARE_WITH_TIMEOUT(shell.model->atem()->statusKind(), int(ATEMConnection::Connected), 10000);
        QCOMPARE(shell.model->atem()->host(), practice->switcherHost());
        QVERIFY(shell.model->rolavo()->host().startsWith(QStringLiteral("127.0.0.1:")));
        // The cue client has moved to the simulator as well. Its new address must differ from the
        // saved one, or the check for its return at the end would show nothing.
        QVERIFY(shell.model->rolavo()->host() != savedCueHost);
        QTRY_VERIFY_WITH_TIMEOUT(shell.model->rolavo()->online(), 10000);
        QVERIFY(!shell.model->rolavo()->cues().isEmpty());
        // The practice switcher's address must not be remembered, or the next start would look for
        // a simulator that no longer runs.
        QCOMPARE(shell.model->show()->lastHost(), std::optional<QString>());
        auto *button = shell.find(QStringLiteral("mixerButton"));
        QVERIFY(button->property("practiceText").toString().startsWith(QStringLiteral("Übungsmischer: ")));
        // Asked again while it runs: the same simulator, connected again.
        triggerPractice(shell);
        // The same process id shows that no second simulator was started.
        QCOMPARE(practice->processId(), pid);

        QVERIFY(openPanel(shell));
        if (elsewhere) {
            auto *picker = qobject_cast<MixerPicker *>(shell.popover()->property("picker").value<QObject *>());
            QVERIFY(picker);
            picker->setManual(silent.address());
            // false means not yet connected: leaving the practice switcher raises the question
            // first. confirmSwitch() then gives the answer and makes the change, here without
            // going through the dialog.
            QVERIFY(!picker->connectManual());
            QCOMPARE(
                picker->question(),
                QStringLiteral("Verbindung zu „Übungsmischer“ trennen und mit „%1“ verbinden?").arg(silent.address()));
            QVERIFY(picker->confirmSwitch());
        } else {
            shell.click(shell.popoverItem(QStringLiteral("disconnectButton")));
        }
        // The switcher counts as inactive at once, so this is not polled. The process itself takes
        // a moment to end, so that is.
        QVERIFY(!practice->active());
        QTRY_VERIFY(!processAlive(pid));
        QCOMPARE(shell.model->rolavo()->host(), savedCueHost);
        QCOMPARE(button->property("practiceText").toString(), QString());
        // An end that was asked for is not reported as an error.
        QCOMPARE(practice->error(), QString());
    }

    // The simulator ends with the program; the saved cue address never changed.
    void practiceEndsWithProgram()
    {
        // The preferences hold the saved address and the client holds the one in use. Practice
        // changes just the second, and this test compares the two.
        const QString savedCueHost = Preferences::rolavoHost();
        qint64 pid = 0;
        {
            // The block stands for the program's run: leaving it destroys the Shell with the
            // practice switcher in it. The process id is kept outside to check on the simulator
            // afterwards.
            Shell shell;
            QVERIFY(shell.show());
            PracticeSwitcher *practice = practiceOf(shell);
            triggerPractice(shell);
            QTRY_VERIFY2_WITH_TIMEOUT(practice->active(), qPrintable(practice->error()), 10000);
            pid = practice->processId();
            QVERIFY(shell.model->rolavo()->host() != savedCueHost);
            // Only for this run: a crash now would leave the saved address as it was.
            QCOMPARE(Preferences::rolavoHost(), savedCueHost);
        }
        QTRY_VERIFY(!processAlive(pid));
        QCOMPARE(Preferences::rolavoHost(), savedCueHost);
    }

    // No simulator, or one that fails at once: a German message in a dialog, nothing runs.
    void practiceFailures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        // An empty script means that no file is written, so the search directory stays empty and
        // nothing is found.
        QTest::newRow("missing") << QString()
                                 << QStringLiteral("Der Übungsmischer „orvella-sim“ wurde nicht gefunden.");
        // What the process wrote to its error output becomes the last part of the message, so the
        // user learns the reason.
        QTest::newRow("ends at once") << QStringLiteral("#!/bin/sh\necho 'Port belegt' >&2\nexit 2\n")
                                      << QStringLiteral("Der Übungsmischer hat sich beim Start beendet: Port belegt");
    }
    void practiceFailures()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        QTemporaryDir dir;
        if (!script.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("orvella-sim")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(script.toUtf8());
            // The file must be closed before it is started, as Linux refuses to run a file that is
            // still open for writing. It also needs the execute bit set below.
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        Shell shell;
        QVERIFY(shell.show());
        PracticeSwitcher *practice = shell.app->practice();
        practice->setSearchDirs({dir.path()});
        const QString savedCueHost = shell.model->rolavo()->host();
        triggerPractice(shell);
        // The failure arrives after the action has returned, so the error is polled for. The
        // switcher must then be neither active nor starting, and the link and the cue address must
        // be as before.
        QTRY_VERIFY(!practice->error().isEmpty());
        QVERIFY2(practice->error().startsWith(message), qPrintable(practice->error()));
        QVERIFY(!practice->active() && !practice->starting());
        QCOMPARE(shell.model->rolavo()->host(), savedCueHost);
        QCOMPARE(shell.model->atem()->statusKind(), int(ATEMConnection::Idle));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = shell.find<QObject>(QStringLiteral("practiceError"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(shell.settle());
        shell.click(shell.find(QStringLiteral("practiceErrorOk")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Closing the dialog also clears the error.
        QCOMPARE(practice->error(), QString());
    }

    // Text that cannot be an address is refused under the field: nothing is connected
    // and the remembered switcher stays, on disk too. The next edit clears the error.
    void invalidAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        const QString port = QStringLiteral("der Port nach dem Doppelpunkt muss eine Zahl von 1 bis 65535 sein.");
        const QString ipv4 = QStringLiteral(
            "eine IP-Adresse besteht aus vier Zahlen von 0 bis 255, z. B. 192.168.10.240.");
        const QString other = QStringLiteral("erwartet wird eine IP-Adresse oder ein Gerätename, wahlweise mit Port "
                                             "(z. B. 192.168.10.240:9910).");
        QTest::newRow("letters as port") << "abc:xyz" << port;
        // Host and port are both wrong here, and the port is the one reported. With a good port,
        // as in ":9910" below, the empty host gives the general reason.
        QTest::newRow("port too large") << ":70000" << port;
        QTest::newRow("port zero") << "127.0.0.1:0" << port;
        QTest::newRow("empty port") << "127.0.0.1:" << port;
        // Text made of numbers and dots is judged as an IPv4 address and not let through as a
        // device name. That is also why "192.168.10" is refused.
        QTest::newRow("number over 255") << "999.1.1.1" << ipv4;
        QTest::newRow("three numbers") << "192.168.10" << ipv4;
        QTest::newRow("leading zero (octal to the system)") << "192.168.010.240" << ipv4;
        QTest::newRow("empty host") << ":9910" << other;
        QTest::newRow("blank inside") << "127.0.0 .1" << other;
        QTest::newRow("slash") << "127.0.0.1/24" << other;
        QTest::newRow("brackets") << "[::1]:9910" << other;
        QTest::newRow("bad IPv6") << "fe80::1::2" << other;
        QTest::newRow("hyphen at a label's end") << "regie-.local" << other;
    }
    void invalidAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        Shell shell;
        QVERIFY(shell.show());
        // An address is remembered without connecting to it, so the test can tell whether a
        // refused text overwrites it. The wait below makes sure it has reached the file first.
        shell.model->show()->setLastHost(QStringLiteral("127.0.0.1:9"));
        shell.model->show()->save();
        QTRY_COMPARE(showFile(shell.model).value(QStringLiteral("lastHost")).toString(), QStringLiteral("127.0.0.1:9"));
        QVERIFY(openPanel(shell));
        auto *picker = shell.popover()->property("picker").value<QObject *>();
        auto *error = shell.popoverItem(QStringLiteral("addressError"));
        QVERIFY(!error->isVisible());
        // Blanks are added around the text, yet the message quotes it without them: the check
        // works on the trimmed text.
        picker->setProperty("manual", QStringLiteral(" ") + typed + QStringLiteral("\t"));
        shell.click(shell.popoverItem(QStringLiteral("connectButton")));
        QVERIFY(shell.settle());
        QVERIFY(shell.popoverOpen());
        QVERIFY(error->isVisible());
        QCOMPARE(text(error), QStringLiteral("Keine gültige Adresse: „%1“ – %2").arg(typed, reason));
        QCOMPARE(shell.model->atem()->statusKind(), int(ATEMConnection::Idle));
        // The host is still empty, so the link was not even handed the refused text.
        QCOMPARE(shell.model->atem()->host(), QString());
        QCOMPARE(shell.model->show()->lastHost(), std::optional<QString>(QStringLiteral("127.0.0.1:9")));
        QCOMPARE(showFile(shell.model).value(QStringLiteral("lastHost")).toString(), QStringLiteral("127.0.0.1:9"));
        // Return in the field is refused the same way.
        QTest::keyClick(shell.window, Qt::Key_Return);
        // The refused text is still in the field, so Return must not start an attempt either.
        QCOMPARE(shell.model->atem()->statusKind(), int(ATEMConnection::Idle));

        // The new text is a valid address, but it is not submitted. The edit alone takes the
        // message away.
        picker->setProperty("manual", QStringLiteral("127.0.0.1"));
        QVERIFY(shell.settle());
        QVERIFY(!error->isVisible());
    }

    // What stays allowed, split as the link splits it (checked without connecting:
    // names would be looked up).
    void validAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Without a port in the text, 9910 is filled in.
        QTest::newRow("IPv4") << "192.168.10.240"
                              << "192.168.10.240" << 9910;
        QTest::newRow("IPv4 and port") << "10.0.0.1:65535"
                                       << "10.0.0.1" << 65535;
        QTest::newRow("zero in a field") << "10.0.0.0"
                                         << "10.0.0.0" << 9910;
        QTest::newRow("name") << "regie-1.local"
                              << "regie-1.local" << 9910;
        // The dot at the end belongs to the name and is kept, while the port is split off after
        // it.
        QTest::newRow("name with trailing dot and port") << "mischer.example.:9911"
                                                         << "mischer.example." << 9911;
        QTest::newRow("umlaut name") << "Bühne"
                                     << "Bühne" << 9910;
        QTest::newRow("underscore") << "atem_2"
                                    << "atem_2" << 9910;
        // Several colons mean IPv6 here, so the text is not split at the last one: "fe80::1" stays
        // whole and does not become the host "fe80:" with port 1.
        QTest::newRow("IPv6") << "fe80::1"
                              << "fe80::1" << 9910;
        QTest::newRow("IPv6 with zone") << "fe80::1%eth0"
                                        << "fe80::1%eth0" << 9910;
    }
    void validAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        QFETCH(int, port);
        // Both functions must agree on a text: one finds no fault in it, the other takes it apart.
        // The extra parentheses below keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(hostTextFault(typed), HostTextFault::none);
        QCOMPARE(parseHostText(typed), (HostAndPort{host, quint16(port)}));
    }

    // Leaving a switcher the link is on, or trying, for another one asks first, by
    // name (the product name once known, else the address); "Abbrechen" leaves link,
    // panel and last host as they were.
    void switchQuestion_data()
    {
        QTest::addColumn<bool>("fromSim");   // else from the silent host (still trying)
        QTest::addColumn<bool>("lost");      // the simulator vanished: the link is reconnecting
        QTest::addColumn<bool>("byEntry");   // else typed by hand
        QTest::addColumn<QString>("answer"); // the button pressed, or "Return"
        QTest::newRow("connected, typed, cancel") << true << false << false << "switchCancel";
        QTest::newRow("connected, typed, confirm") << true << false << false << "switchConfirm";
        QTest::newRow("connected, entry, cancel") << true << false << true << "switchCancel";
        QTest::newRow("trying, entry, confirm") << false << false << true << "switchConfirm";
        QTest::newRow("connected, typed, Return confirms") << true << false << false << "Return";
        QTest::newRow("reconnecting, entry, Return confirms") << true << true << true << "Return";
        QTest::newRow("reconnecting, typed, cancel") << true << true << false << "switchCancel";
    }
    void switchQuestion()
    {
        QFETCH(bool, fromSim);
        QFETCH(bool, lost);
        QFETCH(bool, byEntry);
        // This local hides the helper of the same name, so the dialog is answered through
        // "::answer" below.
        QFETCH(QString, answer);
        const bool confirm = answer != u"switchCancel";
        SimProcess sim;
        if (!sim.ok())
            QSKIP("orvella-sim did not start");
        SilentPeer silent;
        Shell shell;
        QVERIFY(shell.show());
        ATEMConnection *atem = shell.model->atem();
        // The simulator and the silent peer are the two ends, and fromSim decides which one is
        // left. Leaving the simulator leads to the silent peer, and the other way round.
        const QString from = fromSim ? sim.address() : silent.address();
        const QString to = fromSim ? silent.address() : sim.address();
        shell.model->connectTo(from);
        if (fromSim)
            QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connected), 10000);
        // A named switcher with its address: two of one kind share the name.
        const QString fromName = fromSim ? QStringLiteral("%1 (%2)").arg(atem->productName(), from) : from;
        QVERIFY(!fromName.isEmpty());
        if (lost) {
            sim.stop();
            // The question must also come while the link is reconnecting. It still uses the
            // product name then, which was read before the simulator stopped.
            QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connecting), 10000);
        }
        // The target is listed in each row, also when its address is typed. By entry the question
        // calls it "ATEM " and the address, and by hand just the address.
        shell.scan->hosts = {to};
        shell.model->discovery()->scanSubnet();
        QTRY_COMPARE(shell.model->discovery()->mixers().size(), 1);

        QVERIFY(openPanel(shell));
        if (byEntry) {
            shell.click(shell.popoverItem(QStringLiteral("mixerEntry_") + to));
        } else {
            shell.popover()->property("picker").value<QObject *>()->setProperty("manual", to);
            shell.click(shell.popoverItem(QStringLiteral("connectButton")));
        }
        // Before the answer nothing may have changed: the panel is still open and the link is on
        // the old host.
        QVERIFY(shell.popoverOpen());
        QCOMPARE(atem->host(), from);
        const QString toName = byEntry ? QStringLiteral("ATEM ") + to : to;
        ::answer(shell, QStringLiteral("switchQuestion"),
                 QStringLiteral("Verbindung zu „%1“ trennen und mit „%2“ verbinden?").arg(fromName, toName), answer);
        if (confirm) {
            QTRY_VERIFY(!shell.popoverOpen());
            QCOMPARE(atem->host(), to);
            QCOMPARE(shell.model->show()->lastHost(), std::optional<QString>(to));
        } else {
            QVERIFY(shell.popoverOpen());
            QCOMPARE(atem->host(), from);
            // After "Abbrechen" the old link is where it was: connected if the simulator still
            // runs, otherwise still trying.
            QCOMPARE(atem->statusKind(),
                     int(fromSim && !lost ? ATEMConnection::Connected : ATEMConnection::Connecting));
            QCOMPARE(shell.model->show()->lastHost(), std::optional<QString>(from));
            // Cancelling also clears the picker's question, so it does not show up again by
            // itself.
            QCOMPARE(shell.popover()->property("picker").value<QObject *>()->property("question").toString(),
                     QString());
        }
    }

    // Nothing to lose, nothing asked: from idle, or the same switcher again.
    void noQuestion_data()
    {
        // The two cases have different reasons: from idle there is no link to lose, and with the
        // same switcher nothing would be left.
        QTest::addColumn<bool>("connectedFirst");
        QTest::newRow("idle") << false;
        QTest::newRow("same switcher") << true;
    }
    void noQuestion()
    {
        QFETCH(bool, connectedFirst);
        SimProcess sim;
        if (!sim.ok())
            QSKIP("orvella-sim did not start");
        Shell shell;
        QVERIFY(shell.show());
        ATEMConnection *atem = shell.model->atem();
        if (connectedFirst) {
            shell.model->connectTo(sim.address());
            QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connected), 10000);
        }
        QVERIFY(openPanel(shell));
        shell.popover()->property("picker").value<QObject *>()->setProperty("manual", sim.address());
        shell.click(shell.popoverItem(QStringLiteral("connectButton")));
        QTRY_VERIFY(!shell.popoverOpen());
        // The dialog is made when it first opens, so a missing one counts as not asked.
        const QObject *question = shell.find<QObject>(QStringLiteral("switchQuestion"));
        QVERIFY(!question || !question->property("visible").toBool());
        QCOMPARE(atem->host(), sim.address());
        QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connected), 10000);
    }

    // An address that does not answer: after the delay the button and the panel say
    // so while the link keeps trying; another choice or an answer ends it.
    void noAnswerLine()
    {
        SimProcess sim;
        if (!sim.ok())
            QSKIP("orvella-sim did not start");
        SilentPeer silent, silent2;
        // The delay is static and shared by later tests. The scope guard puts the default back on
        // every way out, including the early return of a failed check.
        MixerPicker::setNoAnswerDelay(std::chrono::milliseconds(200));
        auto restore = qScopeGuard([] { MixerPicker::setNoAnswerDelay(MixerPicker::defaultNoAnswerDelay); });
        Shell shell;
        QVERIFY(shell.show());
        ATEMConnection *atem = shell.model->atem();
        auto *title = shell.find(QStringLiteral("mixerTitle"));
        // The button and the panel must show the same sentence, so both are compared with this one
        // text.
        const auto line = [](const QString &host) {
            return QStringLiteral("Keine Antwort von %1 – läuft der Mischer, stimmt die Adresse?").arg(host);
        };
        QVERIFY(openPanel(shell));
        auto *picker = shell.popover()->property("picker").value<MixerPicker *>();
        picker->setManual(silent.address());
        // From idle there is nothing to ask, so connectManual() connects and returns true. The
        // later calls leave a running attempt and return false until the change is confirmed.
        QVERIFY(picker->connectManual());
        QCOMPARE(text(title), QStringLiteral("Verbinde mit ") + silent.address() + QStringLiteral(" …"));
        QTRY_COMPARE(text(title), line(silent.address()));
        // The notice changes the text and not the state: the link is still trying and would take a
        // late answer.
        QCOMPARE(atem->statusKind(), int(ATEMConnection::Connecting));
        QVERIFY(openPanel(shell));
        auto *panelLine = shell.popoverItem(QStringLiteral("noAnswerText"));
        QVERIFY(panelLine->isVisible());
        QCOMPARE(text(panelLine), line(silent.address()));

        // Another address: the old line goes at once, the new one comes after the delay.
        picker->setManual(silent2.address());
        QVERIFY(!picker->connectManual());
        QVERIFY(picker->confirmSwitch());
        QCOMPARE(picker->noAnswer(), QString());
        QCOMPARE(text(title), QStringLiteral("Verbinde mit ") + silent2.address() + QStringLiteral(" …"));
        QTRY_COMPARE(picker->noAnswer(), line(silent2.address()));

        // A switcher that answers.
        picker->setManual(sim.address());
        QVERIFY(!picker->connectManual());
        QVERIFY(picker->confirmSwitch());
        QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connected), 10000);
        // An answer ends the notice, and the title goes over to the product name.
        QCOMPARE(picker->noAnswer(), QString());
        QCOMPARE(text(title), atem->productName());
        QTest::qWait(400); // past the delay: nothing comes back for the answered attempt
        QCOMPARE(picker->noAnswer(), QString());
    }

    // "Übungsmischer starten" while on another switcher asks first; "Abbrechen" keeps
    // the link and starts nothing. Accepted (Return answers it), the button names the
    // practice switcher.
    void practiceQuestion()
    {
        SimProcess sim;
        if (!sim.ok())
            QSKIP("orvella-sim did not start");
        Shell shell;
        QVERIFY(shell.show());
        PracticeSwitcher *practice = practiceOf(shell);
        ATEMConnection *atem = shell.model->atem();
        shell.model->connectTo(sim.address());
        QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connected), 10000);
        // This question names the switcher by its product name alone, without the address that the
        // question between two switchers adds.
        const QString question =
            QStringLiteral("Verbindung zu „%1“ trennen und den Übungsmischer starten?").arg(atem->productName());

        triggerPractice(shell);
        answer(shell, QStringLiteral("practiceQuestion"), question, QStringLiteral("practiceQuestionCancel"));
        // Cancelling must leave no trace of a start: the switcher is neither starting nor active,
        // and the process id is 0. The link has stayed connected all along.
        QVERIFY(!practice->starting() && !practice->active());
        QCOMPARE(practice->processId(), 0);
        QCOMPARE(atem->host(), sim.address());
        QCOMPARE(atem->statusKind(), int(ATEMConnection::Connected));

        // The action must work again after a cancelled question. Return answers with the default
        // button, which is the one that starts the simulator.
        triggerPractice(shell);
        answer(shell, QStringLiteral("practiceQuestion"), question, QStringLiteral("Return"));
        QTRY_VERIFY2_WITH_TIMEOUT(practice->active(), qPrintable(practice->error()), 10000);
        QCOMPARE(atem->host(), practice->switcherHost());
        QTRY_COMPARE_WITH_TIMEOUT(atem->statusKind(), int(ATEMConnection::Connected), 10000);
        // The title shows the practice switcher's own name here, although the link is an ordinary
        // connected one with a product name.
        QCOMPARE(text(shell.find(QStringLiteral("mixerTitle"))), QStringLiteral("Übungsmischer"));
    }

    // The button toggles the panel.
    void buttonToggles()
    {
        Shell shell;
        QVERIFY(shell.show());
        auto *button = shell.find(QStringLiteral("mixerButton"));
        shell.click(button);
        QTRY_VERIFY(shell.popoverOpen());
        QVERIFY(button->property("open").toBool());
        // A press outside a popover can close it before the button hears the click, and the button
        // would then open it again. The panel must end up closed, with the button's "open"
        // property following it.
        shell.click(button);
        QTRY_VERIFY(!shell.popoverOpen());
        QVERIFY(!button->property("open").toBool());
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the moc output has to be
// included below it.
ORVELLA_UI_TEST_MAIN(TestUiPicker)
#include "tst_ui_picker.moc"
