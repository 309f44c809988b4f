#pragma once

// The phase of the blinking live frames. The phase comes from the wall clock in half
// seconds (bright in even halves, faint in odd ones), so every frame on screen blinks
// in step, whenever it appeared. All clocks share one timer, set for just after the next
// change of phase, which runs only while at least one clock exists: a frame holds a clock only while its tile is live,
// so an idle show page wakes nobody.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class BlinkClock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool bright READ bright NOTIFY brightChanged)

public:
    explicit BlinkClock(QObject *parent = nullptr);
    ~BlinkClock() override;

    // The phase at a wall-clock time in milliseconds since an epoch that starts on a
    // whole second: k = floor(t · 2), bright when k is even.
    static bool brightAt(qint64 msecs);

    bool bright() const { return m_bright; }

    // Tests replace the wall clock (null restores it) and look at the shared timer.
    static void setClockForTesting(std::function<qint64()> clock);
    static bool tickerRunning();
    // Milliseconds the shared timer was last set for (-1 without one).
    static int nextTickInForTesting();
    // Looks at the clock now, as the timer does.
    static void tickForTesting();

signals:
    void brightChanged();

private:
    friend class BlinkTicker;
    void setBright(bool on);

    bool m_bright = true;
};
