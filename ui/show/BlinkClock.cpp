#include "BlinkClock.h"

#include <QDateTime>
#include <QList>
#include <QTimer>

#include <memory>

// The one timer of all clocks: made with the first clock, gone with the last.
class BlinkTicker
{
public:
    BlinkTicker()
    {
        // One wake-up per phase change, just after it: a precise timer, because coarse
        // ones may fire up to 5 % early, before the phase has turned.
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        scheduleNext();
    }

    void tick()
    {
        const bool bright = BlinkClock::brightAt(now());
        for (BlinkClock *c : clocks)
            c->setBright(bright);
        scheduleNext();
    }

    void scheduleNext()
    {
        const qint64 into = ((now() % 500) + 500) % 500; // floor modulo, also before the epoch
        timer.start(int(500 - into) + 1);
    }

    qint64 now() const { return clock ? clock() : QDateTime::currentMSecsSinceEpoch(); }

    QTimer timer;
    QList<BlinkClock *> clocks;
    static inline std::function<qint64()> clock;
};

namespace {
std::unique_ptr<BlinkTicker> &ticker()
{
    static std::unique_ptr<BlinkTicker> t;
    return t;
}
} // namespace

BlinkClock::BlinkClock(QObject *parent) : QObject(parent)
{
    if (!ticker())
        ticker() = std::make_unique<BlinkTicker>();
    ticker()->clocks.append(this);
    m_bright = brightAt(ticker()->now());
}

BlinkClock::~BlinkClock()
{
    ticker()->clocks.removeOne(this);
    if (ticker()->clocks.isEmpty())
        ticker().reset();
}

bool BlinkClock::brightAt(qint64 msecs)
{
    // Floor division, so times before the epoch keep the same rhythm.
    qint64 k = msecs / 500;
    if (msecs % 500 != 0 && msecs < 0)
        --k;
    return k % 2 == 0;
}

void BlinkClock::setBright(bool on)
{
    if (on == m_bright)
        return;
    m_bright = on;
    emit brightChanged();
}

void BlinkClock::setClockForTesting(std::function<qint64()> clock)
{
    BlinkTicker::clock = std::move(clock);
}

bool BlinkClock::tickerRunning()
{
    return ticker() && ticker()->timer.isActive();
}

int BlinkClock::nextTickInForTesting()
{
    return ticker() ? ticker()->timer.interval() : -1;
}

void BlinkClock::tickForTesting()
{
    if (ticker())
        ticker()->tick();
}
