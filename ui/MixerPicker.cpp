/*
 * Backs the mixer panel's address field and its connect actions. The typed text is kept as entered
 * and trimmed only when it is tested or used, so canConnect and connectManual agree on what counts
 * as blank. Both ways to connect end in connectTo, which hands the host to the model; without a
 * model the actions do nothing.
 */
#include "MixerPicker.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "Show.h"
#include "HostText.h"
#include "MixerDiscovery.h"

#include <QHostAddress>

namespace {

// One source for the whole process, shared by all pickers. While it is empty, offNetwork asks the
// system instead.
MixerPicker::Interfaces &interfaceSource()
{
    static MixerPicker::Interfaces source;
    return source;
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
    // The protocol test is needed beside ok, since toIPv4Address also accepts an IPv4-mapped IPv6
    // address such as ::ffff:10.0.0.5.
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

MixerPicker::MixerPicker(QObject *parent) : QObject(parent) {}

void MixerPicker::setModel(AppModel *model)
{
    if (!m_model.reset(model))
        return;
    emit modelChanged();
}

void MixerPicker::setManual(const QString &text)
{
    if (m_manual == text)
        return;
    m_manual = text;
    emit manualChanged();
}

QString MixerPicker::trimBlanks(const QString &text)
{
    return ::trimBlanks(text);
}

bool MixerPicker::canConnect() const
{
    return !trimBlanks(m_manual).isEmpty();
}

void MixerPicker::reset()
{
    setManual(m_model ? m_model->show()->lastHost().value_or(QString()) : QString());
}

bool MixerPicker::connectTo(const QString &host)
{
    // True means the request was handed over, not that a connection stands.
    if (!m_model || host.isEmpty())
        return false;
    m_model->connectTo(host);
    return true;
}

bool MixerPicker::connectManual()
{
    return connectTo(trimBlanks(m_manual));
}

bool MixerPicker::choose(const QString &host)
{
    return connectTo(host);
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
