/*
 * Turns typed or found addresses into connection requests to the AppModel and reports refusals,
 * questions and silence as text. connectManual and choose both end in request, which either
 * connects through connectTo or stores the host with a question; confirmSwitch and cancelSwitch
 * then settle it. Alongside, followLink reacts to the link's changed signal and runs a single-shot
 * timer whose expiry fills the no-answer text. The interface source and the delay are shared by
 * all pickers.
 */
#include "MixerPicker.h"

#include "LinkView.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "HostText.h"
#include "MixerDiscovery.h"
#include "PracticeSwitcher.h"
#include "Show.h"

#include <QHostAddress>

namespace {

// Built on first use as an empty function, which makes offNetwork ask the system instead.
MixerPicker::Interfaces &interfaceSource()
{
    static MixerPicker::Interfaces source;
    return source;
}

std::chrono::milliseconds noAnswerDelay = MixerPicker::defaultNoAnswerDelay;

QString faultText(HostTextFault fault, const QString &text)
{
    const QString start = QStringLiteral("Keine gültige Adresse: „%1“ – ").arg(text);
    switch (fault) {
    case HostTextFault::port:
        return start + QStringLiteral("der Port nach dem Doppelpunkt muss eine Zahl von 1 bis 65535 sein.");
    case HostTextFault::ipv4:
        return start + QStringLiteral("eine IP-Adresse besteht aus vier Zahlen von 0 bis 255, z. B. 192.168.10.240.");
    case HostTextFault::characters:
        return start
               + QStringLiteral("erwartet wird eine IP-Adresse oder ein Gerätename, "
                                "wahlweise mit Port (z. B. 192.168.10.240:9910).");
    case HostTextFault::none: break;
    }
    return {};
}

} // namespace

void MixerPicker::setInterfaceSource(Interfaces source)
{
    interfaceSource() = std::move(source);
}

bool MixerPicker::outsideLocalNets(const QString &text, const QList<SubnetScanner::InterfaceAddress> &interfaces)
{
    const QString host = parseHostText(trimBlanks(text)).host;
    bool ok = false;
    const QHostAddress address(host);
    const quint32 ip = address.toIPv4Address(&ok);
    // toIPv4Address also accepts IPv4-mapped IPv6 addresses, so the protocol is checked as well.
    // Names fail the conversion and do not count as outside.
    if (host.isEmpty() || !ok || address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
        return false;
    for (const SubnetScanner::InterfaceAddress &a : interfaces)
        if (a.up && a.ipv4 && a.netmask && (*a.ipv4 & *a.netmask) == (ip & *a.netmask))
            return false;
    return true;
}

bool MixerPicker::offNetwork() const
{
    const auto &source = interfaceSource();
    const auto interfaces = source ? source() : SubnetScanner::systemInterfaces();
    // Without the machine's list nothing can be said.
    return interfaces && outsideLocalNets(m_manual, *interfaces);
}

void MixerPicker::setNoAnswerDelay(std::chrono::milliseconds delay)
{
    noAnswerDelay = delay;
}

MixerPicker::MixerPicker(QObject *parent) : QObject(parent)
{
    m_noAnswerTimer.setSingleShot(true);
    connect(&m_noAnswerTimer, &QTimer::timeout, this, &MixerPicker::linkUnanswered);
}

void MixerPicker::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    if (model) {
        m_model.connect(model->link(), &LinkView::changed, this, &MixerPicker::followLink);
    }
    // A question belongs to the former model's link and must not be confirmed against the new one.
    setQuestion({});
    followLink();
    emit modelChanged();
}

void MixerPicker::setPractice(PracticeSwitcher *practice)
{
    if (m_practice == practice)
        return;
    m_practice = practice;
    emit practiceChanged();
}

void MixerPicker::setManual(const QString &text)
{
    if (m_manual == text)
        return;
    m_manual = text;
    // Only a real edit gets here; setting the same text again leaves the error standing.
    setError({});
    emit manualChanged();
}

void MixerPicker::setError(const QString &text)
{
    if (m_error == text)
        return;
    m_error = text;
    emit errorChanged();
}

void MixerPicker::setQuestion(const QString &text)
{
    // Comes before the equality check, so an empty text drops the pending host even if no question
    // was showing.
    if (text.isEmpty())
        m_pendingHost.clear();
    if (m_question == text)
        return;
    m_question = text;
    emit questionChanged();
}

void MixerPicker::setNoAnswer(const QString &text)
{
    if (m_noAnswer == text)
        return;
    m_noAnswer = text;
    emit noAnswerChanged();
}

namespace {
// Whether the link is trying to reach a switcher (for the first time or again).
bool reaching(const LinkView &link)
{
    return link.phase() == LinkView::Phase::connecting || link.phase() == LinkView::Phase::lost;
}
} // namespace

// Times each address the link tries; any other state or address ends the wait.
void MixerPicker::followLink()
{
    const LinkView *link = m_model ? m_model->link() : nullptr;
    if (!link || !reaching(*link)) {
        m_noAnswerTimer.stop();
        m_triedHost.clear();
        setNoAnswer({});
        return;
    }
    // The link can signal changes during one attempt, and restarting the timer each time would
    // keep putting the message off. With the default of 5000 ms, a change after 3000 ms leaves it
    // due at 5000, not 8000. A message already shown stays too.
    if (m_triedHost == link->host() && (m_noAnswerTimer.isActive() || !m_noAnswer.isEmpty()))
        return;
    m_triedHost = link->host();
    setNoAnswer({});
    m_noAnswerTimer.start(noAnswerDelay);
}

void MixerPicker::linkUnanswered()
{
    const LinkView *link = m_model ? m_model->link() : nullptr;
    // The link may have moved on by the time this runs, so the text is set only for the address
    // that was timed.
    if (!link || !reaching(*link) || link->host() != m_triedHost)
        return;
    setNoAnswer(QStringLiteral("Keine Antwort von %1 – läuft der Mischer, stimmt die Adresse?").arg(m_triedHost));
}

QString MixerPicker::trimBlanks(const QString &text)
{
    // The leading :: reaches the free function; without it this member would call itself
    // endlessly.
    return ::trimBlanks(text);
}

bool MixerPicker::canConnect() const
{
    return !trimBlanks(m_manual).isEmpty();
}

void MixerPicker::reset()
{
    setManual(m_model ? m_model->show()->lastHost().value_or(QString()) : QString());
    // Needed besides setManual, which returns early and keeps the error when the field already
    // holds this text.
    setError({});
}

// May read m_model unchecked, so call it only with a model set, as request does.
QString MixerPicker::linkName() const
{
    if (m_practice && m_practice->active())
        return PracticeSwitcher::name();
    const LinkView *link = m_model->link();
    return named(link->productName(), link->host());
}

QString MixerPicker::named(const QString &name, const QString &host)
{
    // Two switchers of one kind have one name: the address tells them apart.
    if (name.isEmpty())
        return host;
    if (host.isEmpty() || name.contains(host))
        return name;
    return QStringLiteral("%1 (%2)").arg(name, host);
}

// Asks first when the link is on (or trying) another switcher: in a show, that link
// may be the one on air.
bool MixerPicker::request(const QString &host, const QString &name)
{
    if (!m_model || host.isEmpty())
        return false;
    const LinkView *link = m_model->link();
    // Asking is skipped only without a link or for the same host; every other phase, failed
    // included, needs the operator's answer.
    if (link->phase() == LinkView::Phase::none || sameHostText(link->host(), host))
        return connectTo(host);
    QString question =
        QStringLiteral("Verbindung zu „%1“ trennen und mit „%2“ verbinden?").arg(linkName(), named(name, host));
    if (m_model->stills()->uploading())
        question += QStringLiteral(" Die laufende Übertragung eines Standbilds wird dabei abgebrochen.");
    setQuestion(question);
    m_pendingHost = host;
    return false;
}

// `host` must not refer to m_pendingHost: clearing the question empties that string before it is
// used here.
bool MixerPicker::connectTo(const QString &host)
{
    setQuestion({});
    m_model->connectTo(host);
    return true;
}

bool MixerPicker::connectManual()
{
    const QString host = trimBlanks(m_manual);
    if (host.isEmpty())
        return false;
    if (const HostTextFault fault = hostTextFault(host); fault != HostTextFault::none) {
        setError(faultText(fault, host));
        return false;
    }
    setError({});
    return request(host, {});
}

bool MixerPicker::choose(const QString &host, const QString &name)
{
    setError({});
    return request(host, name);
}

bool MixerPicker::confirmSwitch()
{
    const QString host = m_pendingHost; // answering clears it
    if (!m_model || host.isEmpty())
        return false;
    return connectTo(host);
}

void MixerPicker::cancelSwitch()
{
    setQuestion({});
}

void MixerPicker::scan()
{
    if (m_model)
        m_model->discovery()->scanSubnet();
}

void MixerPicker::restartSearch()
{
    if (m_model)
        m_model->discovery()->restart();
}

void MixerPicker::disconnectMixer()
{
    if (!m_model)
        return;
    m_model->disconnectMixer();
}
