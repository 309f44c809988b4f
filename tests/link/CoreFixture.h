/*
 * Wraps a LinkCore so that a test decides when time passes and which bytes arrive. feed() hands
 * datagrams to the core at the current fake time, run() moves that time and ticks, and whatever
 * the core emits gathers in events. The take functions pull one kind out and leave the rest, so a
 * test can check the kinds in the order it likes.
 */
#pragma once

// A link core driven by hand: a fake clock, a fixed random source, and helpers that play
// the switcher's side with raw bytes.

#include "LinkCore.h"
#include "Wire.h"

#include <QList>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

struct CoreFixture
{
    LinkCore::Time now = LinkCore::Time{} + 1000s;
    quint32 nextDraw = 0x1234;
    // The lambda holds a pointer to this fixture, so a copied or moved one would keep drawing from
    // the old nextDraw.
    LinkCore core{[this](quint32 lo, quint32 hi) { return std::clamp(nextDraw, lo, hi); }};
    std::vector<LinkCore::Event> events;

    void advance(std::chrono::milliseconds d) { now += d; }

    // Runs ticks every 50 ms over the given span, collecting their events.
    void run(std::chrono::milliseconds span)
    {
        // A remainder under 50 ms is not run: run(120ms) ticks twice and leaves the clock at +100
        // ms.
        const auto end = now + span;
        while (now + 50ms <= end) {
            now += 50ms;
            core.tick(now);
            collect();
        }
    }

    void collect()
    {
        for (auto &e : core.takeEvents())
            events.push_back(std::move(e));
    }

    template <typename T>
    QList<T> take()
    {
        collect();
        QList<T> out;
        std::vector<LinkCore::Event> rest;
        for (auto &e : events) {
            if (auto *v = std::get_if<T>(&e))
                out.append(*v);
            else
                rest.push_back(std::move(e));
        }
        events.swap(rest);
        return out;
    }

    QList<QByteArray> datagrams()
    {
        QList<QByteArray> out;
        for (const auto &d : take<LinkCore::Datagram>())
            out.append(d.bytes);
        return out;
    }

    QStringList logs()
    {
        QStringList out;
        for (const auto &l : take<LinkCore::Log>())
            out.append(l.line);
        return out;
    }

    void clear()
    {
        collect();
        events.clear();
    }

    // Switcher side -------------------------------------------------------------------
    static QByteArray helloReply(quint16 sid, int code = wire::HelloReplyAccept, int size = 20)
    {
        // A size of 12 gives a bare header without a code; at 20, eight zero bytes follow and the
        // code goes into the first.
        QByteArray h = wire::header(wire::FlagHello, size, sid, 0, 0);
        if (size > 12) {
            h.append(QByteArray(size - 12, '\0'));
            h[12] = char(code);
        }
        return h;
    }

    static QByteArray packet(quint16 sid, quint16 id, const wire::Commands &commands)
    {
        return wire::reliable(sid, id, wire::blocks(commands));
    }

    static QByteArray ackOf(quint16 sid, quint16 id) { return wire::ack(sid, id); }

    // Reactions stay in the core until the next collect().
    void feed(const QByteArray &bytes) { core.handleDatagram(bytes, now); }

    // Connects and completes the hello; leaves the session established, events cleared.
    void establish(quint16 switcherSid = 0x8001)
    {
        core.connectTo(QStringLiteral("127.0.0.1"), now);
        feed(helloReply(switcherSid));
        clear();
    }
};
