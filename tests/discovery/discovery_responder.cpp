// A stand-in that answers subnet probes wrongly (or rightly) on purpose, for the
// namespace suites. Prints "listening" once bound and "probe N" for each datagram of N
// bytes it receives.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdio>

// Binds two UDP sockets to one address and then answers from the event loop, one reply per
// datagram, until the process is ended. The first socket receives the probes and normally replies
// too; the second exists so that a reply can come from a port the prober did not ask. Any mode
// that is not listed behaves like hello. Exit status 2 means that a socket could not be bound.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers each datagram on ADDRESS:PORT according to MODE:\n"
                       "  hello     a 20-byte hello reply\n"
                       "  short     an 11-byte reply with the hello flag\n"
                       "  nohello   a 20-byte reply without the hello flag\n"
                       "  otherport a 12-byte reply with the hello flag, sent from another port"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("address"), QStringLiteral("Address to bind."), QStringLiteral("address")});
    parser.addOption(
        {QStringLiteral("port"), QStringLiteral("Port to bind."), QStringLiteral("port"), QStringLiteral("9910")});
    parser.addOption(
        {QStringLiteral("mode"), QStringLiteral("How to answer."), QStringLiteral("mode"), QStringLiteral("hello")});
    parser.process(app);

    const QString mode = parser.value(QStringLiteral("mode"));
    const QHostAddress address(parser.value(QStringLiteral("address")));
    QUdpSocket socket;
    QUdpSocket other;
    // Port 0 lets the system choose a free port, so the two sockets differ in port but share the
    // address.
    if (!socket.bind(address, parser.value(QStringLiteral("port")).toUShort()) || !other.bind(address, 0)) {
        std::fprintf(stderr, "cannot bind: %s\n", qPrintable(socket.errorString()));
        return 2;
    }
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        // Several datagrams may be waiting behind one readyRead, so the queue is drained.
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram probe = socket.receiveDatagram();
            std::printf("probe %d\n", int(probe.data().size()));
            // Output to a pipe is buffered in blocks; without the flush a waiting suite would not
            // see the line in time.
            std::fflush(stdout);
            QByteArray reply(20, '\0');
            reply[0] = char(0x10);
            reply[1] = char(0x14);
            reply[12] = char(0x02);
            // Cutting the end leaves the first byte, and with it the hello flag, as it was.
            if (mode == u"short")
                reply.truncate(11);
            else if (mode == u"nohello")
                reply[0] = char(0x08);
            QUdpSocket &from = mode == u"otherport" ? other : socket;
            if (mode == u"otherport")
                reply.truncate(12);
            from.writeDatagram(reply, probe.senderAddress(), probe.senderPort());
        }
    });
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
