#include "RolavoClient.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

// Aborts a reply that is still under way. One that has already failed and not yet
// finished must not be aborted: that would fail it a second time (the network layer
// warns, and the reply's end could be told twice).
void endOnce(QNetworkReply *reply)
{
    if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
        reply->abort();
}

// Hand-typed addresses lose spaces and tabs at both ends, nothing else.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

template <typename T>
QVariant toVariant(const std::optional<T> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// A cookie jar that never keeps anything, so no request carries state from an
// earlier one.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
};

const QString unreadableMessage = QStringLiteral("Rolavo läuft, aber die Cue-Liste ist nicht lesbar");

// Runs work(body) and hands its result to apply on the context's thread: in place for
// a small body, on the thread pool for a large one. apply must check for itself
// whether the result still matters by the time it arrives.
template <typename Work, typename Apply>
void decodeThen(QObject *context, const QByteArray &body, Work work, Apply apply)
{
    using Result = std::invoke_result_t<Work, const QByteArray &>;
    if (body.size() <= RolavoClient::inlineDecodeBytes) {
        apply(work(body));
        return;
    }
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, apply = std::move(apply)] {
        watcher->deleteLater();
        apply(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work), body));
}

} // namespace

RolavoClient::RolavoClient(const QString &host, QObject *parent)
    : QObject(parent), m_session(new QNetworkAccessManager(this)), m_host(host)
{
    // The manager has no disk cache unless one is set; credentials are never supplied
    // (authenticationRequired is left unanswered) and not reused (see get()).
    m_session->setCookieJar(new NoCookies(m_session));
    m_session->setTransferTimeout(idleTimeoutMs);
}

RolavoClient::~RolavoClient() = default;

QVariant RolavoClient::onAirTitleValue() const
{
    return toVariant(m_onAirTitle);
}
QVariant RolavoClient::onAirCueIDValue() const
{
    return toVariant(m_onAirCueID);
}
QVariant RolavoClient::onAirBlockIDValue() const
{
    return toVariant(m_onAirBlockID);
}
QVariant RolavoClient::messageValue() const
{
    return toVariant(m_message);
}

void RolavoClient::setHost(const QString &host)
{
    emit hostChosen(host);
    setHostForNow(host);
}

void RolavoClient::setHostForNow(const QString &host)
{
    const bool changed = host != m_host;
    m_host = host;
    if (changed)
        emit hostChanged();
    abandonPoll();
    setCues({});
    setOnline(false);
    tick();
}

std::optional<QUrl> RolavoClient::urlFor(const QString &host, const QString &path)
{
    QString text = trimSpacesAndTabs(host);
    if (text.isEmpty())
        return std::nullopt;
    // Only "http://" or "https://" name a scheme; a host whose name merely begins with
    // "http" ("http-cues.local") is a host like any other.
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        text.prepend(QLatin1String("http://"));
    // The text names a server and nothing more: scheme, host, optional port (8090 if
    // none, also for a bracketed IPv6 address), at most a closing "/".
    QUrl base(text, QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty() || (base.path() != u"" && base.path() != u"/") || base.hasQuery()
        || base.hasFragment())
        return std::nullopt;
    base.setPath(QString());
    if (base.port() < 0)
        base.setPort(8090);
    QUrl url(base.toString(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> RolavoClient::playPath(const QString &id)
{
    // An address turns "%2E" back into "." and a dot segment is resolved on the way,
    // so these two ids would reach "/api" or "/api/play/" instead of a cue.
    if (id == u"." || id == u"..")
        return std::nullopt;
    return QStringLiteral("/api/play/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

bool RolavoClient::isOnAir(const std::optional<QString> &id) const
{
    return m_online && id && (id == m_onAirCueID || id == m_onAirBlockID);
}

bool RolavoClient::isOnAirValue(const QVariant &id) const
{
    if (id.isNull() || !id.isValid())
        return false;
    return isOnAir(id.toString());
}

void RolavoClient::startPolling()
{
    if (m_timer)
        return;
    tick();
    m_timer = new QTimer(this);
    m_timer->setInterval(pollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &RolavoClient::tick);
    m_timer->start();
}

void RolavoClient::tick()
{
    if (m_busy)
        return;
    m_busy = true;
    const bool fetch = m_ticks % 3 == 0 || m_cues.isEmpty();
    ++m_ticks;

    const auto status = url(QStringLiteral("/api/status"));
    if (!status) {
        setOnline(false);
        m_busy = false;
        return;
    }
    get(
        *status,
        [this, fetch](const Answer &answer) {
            if (answer.failed)
                return pollFailed();
            decodeThen(this, answer.body, &RolavoStatus::decode,
                       [this, fetch, generation = m_generation](const RolavoStatus &s) {
                           if (generation != m_generation)
                               return;
                           setState(s.state);
                           setOnAirTitle(s.title);
                           setOnAirCueID(s.cueId);
                           setOnAirBlockID(s.blockId);
                           fetchCues(fetch);
                       });
        },
        true);
}

void RolavoClient::fetchCues(bool fetch)
{
    const auto cuesUrl = fetch ? url(QStringLiteral("/api/cues")) : std::nullopt;
    if (!cuesUrl) {
        setOnline(true);
        m_busy = false;
        return;
    }
    get(
        *cuesUrl,
        [this](const Answer &answer) {
            if (answer.failed)
                return pollFailed();
            // Most polls bring the same list again; megabytes of JSON are not worth
            // parsing to learn that.
            if (m_lastCuesReadable && answer.body == m_lastCuesBody)
                return finishCueList(*m_lastCuesReadable);
            ++m_cueListDecodes;
            const QList<RolavoCue> current = m_cues;
            decodeThen(
                this, answer.body, [current](const QByteArray &body) { return decodeCues(body, current); },
                [this, body = answer.body, generation = m_generation](const CueListResult &result) {
                    if (generation != m_generation)
                        return;
                    applyCueList(body, result);
                });
        },
        true);
}

RolavoClient::CueListResult RolavoClient::decodeCues(const QByteArray &body, const QList<RolavoCue> &current)
{
    CueListResult result;
    auto cues = decodeCueList(body);
    if (!cues)
        return result;
    result.readable = true;
    if (*cues == current)
        return result;
    result.changed = true;
    result.cueList.reserve(cues->size());
    for (const RolavoCue &cue : std::as_const(*cues))
        result.cueList.append(cue.toVariantMap());
    result.cues = std::move(*cues);
    return result;
}

void RolavoClient::applyCueList(const QByteArray &body, const CueListResult &result)
{
    m_lastCuesBody = body;
    m_lastCuesReadable = result.readable;
    if (result.changed) {
        // Freeing tens of thousands of cues takes longer than a frame; the old lists
        // are let go on a worker thread instead (nobody waits for that).
        (void)QtConcurrent::run(
            [old = std::exchange(m_cues, result.cues), oldList = std::exchange(m_cueList, result.cueList)] {});
        emit cuesChanged();
    }
    finishCueList(result.readable);
}

void RolavoClient::finishCueList(bool readable)
{
    setMessage(readable ? std::nullopt : std::optional<QString>(unreadableMessage));
    setOnline(true);
    m_busy = false;
}

void RolavoClient::abandonPoll()
{
    // Raised first, so that the requests still out and any decoding still running for
    // the old address find themselves stale and change nothing.
    ++m_generation;
    // A start request to the old address never calls back now; a waiting one goes to
    // the new address when asked for again, not by itself.
    m_playing = false;
    m_nextPlay.reset();
    // The old address's requests run out by themselves (their limits still hold) and
    // their answers are stale. Aborting them here raced a failure already on its way
    // from the network thread (a refused connection is one at once), which failed
    // such a reply twice.
    m_pollReplies.clear();
    m_busy = false;
    m_lastCuesBody.clear();
    m_lastCuesReadable.reset();
}

void RolavoClient::pollFailed()
{
    if (m_online || !m_message)
        setMessage(unreachableMessage());
    setOnline(false);
    m_busy = false;
}

void RolavoClient::play(const QString &id)
{
    // Parallel requests may reach the cue application in any order; the last press
    // must be the cue that plays.
    if (m_playing) {
        m_nextPlay = id;
        return;
    }
    sendPlay(id);
}

void RolavoClient::sendPlay(const QString &id)
{
    m_playing = true;
    // Even a request that cannot go out ends after play() has returned, like any other:
    // the caller may only start listening once it has asked.
    auto refuse = [this, id](const QString &why) {
        QMetaObject::invokeMethod(
            this, [this, id, why] { playDone(id, why); }, Qt::QueuedConnection);
    };
    const auto path = playPath(id);
    if (!path) {
        refuse(QStringLiteral("ungültige Cue-ID"));
        return;
    }
    const auto address = url(*path);
    if (!address) {
        refuse(QStringLiteral("keine gültige Rolavo-Adresse"));
        return;
    }
    get(*address, [this, id](const Answer &answer) {
        // A failed start request does not decide reachability; the polls do.
        if (answer.failed) {
            setMessage(unreachableMessage());
            playDone(id, QStringLiteral("Rolavo nicht erreichbar"));
            return;
        }
        QString failure;
        if (answer.status == 200) {
            setMessage(std::nullopt);
        } else {
            setMessage(QStringLiteral("Rolavo antwortet ") + QString::number(answer.status) + QStringLiteral(": ")
                       + QString::fromUtf8(answer.body.left(120)));
            failure = QStringLiteral("Rolavo lehnt ab (HTTP %1)").arg(answer.status);
        }
        tick();
        playDone(id, failure);
    });
}

void RolavoClient::playDone(const QString &id, const QString &failure)
{
    m_playing = false;
    emit playFinished(id, failure);
    if (auto next = std::exchange(m_nextPlay, std::nullopt))
        sendPlay(*next);
}

QString RolavoClient::unreachableMessage() const
{
    return QStringLiteral("Rolavo nicht erreichbar (") + m_host + u')';
}

void RolavoClient::get(const QUrl &url, Continuation done, bool poll)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(idleTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    QNetworkReply *reply = m_session->get(request);
    // A small read buffer makes the network thread hand over a large body in slices,
    // between which the event loop gets its turn, instead of megabytes in one batch.
    reply->setReadBufferSize(readSliceBytes);
    if (poll) {
        m_pollReplies.removeAll(nullptr);
        m_pollReplies.append(reply);
    }
    // The idle time-out only notices silence; a server that trickles bytes is cut off
    // here. abort() finishes the reply with an error, which counts as a failure.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer);
    connect(limit, &QTimer::timeout, reply, [reply] { endOnce(reply); });
    limit->start(totalTimeoutMs);

    auto oversize = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, oversize](qint64 received) {
        if (received > maxBodyBytes && !*oversize) {
            *oversize = true;
            endOnce(reply);
        }
    });

    // The body is collected as it comes: one readAll() over megabytes of small chunks
    // at the end would hold up the main thread for tens of milliseconds.
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, oversize, body] {
        if (*oversize)
            return;
        if (body->isEmpty()) {
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            body->reserve(qBound<qint64>(0, announced, maxBodyBytes));
        }
        body->append(reply->readAll());
    });

    connect(reply, &QNetworkReply::finished, this,
            [this, reply, oversize, body, done = std::move(done), generation = m_generation] {
                reply->deleteLater();
                // An answer from the address before the last host change, a start request's
                // included, would describe a cue application no longer chosen.
                if (generation != m_generation)
                    return;
                Answer answer;
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (*oversize && status.isValid()) {
                    answer.failed = false;
                    answer.status = status.toInt();
                    done(answer);
                    return;
                }
                const auto error = reply->error();
                // Errors below 200 are the network and proxy layers (refused, time-out,
                // cancelled); a broken answer is a protocol failure. HTTP error statuses come
                // as content and server errors and are answers.
                const bool transport = (error > QNetworkReply::NoError && error < 200)
                                       || error == QNetworkReply::ProtocolFailure
                                       || error == QNetworkReply::ProtocolUnknownError;
                if (!status.isValid() || transport) {
                    done(answer);
                    return;
                }
                answer.failed = false;
                answer.status = status.toInt();
                answer.body = std::move(*body);
                answer.body += reply->readAll();
                done(answer);
            });
}

void RolavoClient::setCues(const QList<RolavoCue> &cues)
{
    if (cues == m_cues)
        return;
    m_cues = cues;
    m_cueList.clear();
    m_cueList.reserve(m_cues.size());
    for (const RolavoCue &cue : m_cues)
        m_cueList.append(cue.toVariantMap());
    emit cuesChanged();
}

void RolavoClient::setOnline(bool online)
{
    if (m_online == online)
        return;
    m_online = online;
    emit onlineChanged();
}

void RolavoClient::setState(const QString &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void RolavoClient::setOnAirTitle(const std::optional<QString> &v)
{
    if (m_onAirTitle == v)
        return;
    m_onAirTitle = v;
    emit onAirTitleChanged();
}

void RolavoClient::setOnAirCueID(const std::optional<QString> &v)
{
    if (m_onAirCueID == v)
        return;
    m_onAirCueID = v;
    emit onAirCueIDChanged();
}

void RolavoClient::setOnAirBlockID(const std::optional<QString> &v)
{
    if (m_onAirBlockID == v)
        return;
    m_onAirBlockID = v;
    emit onAirBlockIDChanged();
}

void RolavoClient::setMessage(const std::optional<QString> &v)
{
    if (m_message == v)
        return;
    m_message = v;
    emit messageChanged();
}
