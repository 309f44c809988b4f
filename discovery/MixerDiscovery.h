#pragma once

#include "BonjourBackend.h"
#include "DiscoveredMixer.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

template <typename T>
class QFutureWatcher;

// The list of switchers offered to the operator, fed by Bonjour browsing and by the
// subnet scan. Lives on the main thread; every change of `mixers` and `scanning`
// happens there.
class MixerDiscovery : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<DiscoveredMixer> mixers READ mixers NOTIFY mixersChanged)
    // The same list for views: one map per entry with "name", "host" and "via".
    Q_PROPERTY(QVariantList mixerList READ mixerList NOTIFY mixersChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    // After a scan that found nothing while the list is empty: says so and what was
    // searched; empty otherwise.
    Q_PROPERTY(QString scanNote READ scanNote NOTIFY scanNoteChanged)

public:
    using ScanFunction = std::function<QStringList(double timeout)>;
    // What a scan searches, for the operator ("192.168.1.0/24"); run beside the scan.
    using SearchedFunction = std::function<QStringList()>;

    // The Bonjour types searched, in this order, always in "local.".
    static const QStringList types;
    static const QString domain;
    static constexpr int ResolveTimeoutMs = 5000;
    static constexpr double ScanTimeout = 1.5;

    // With no backend, the build's own (systemBonjour()); with no scan function,
    // SubnetScanner::scan.
    explicit MixerDiscovery(QObject *parent = nullptr);
    MixerDiscovery(std::unique_ptr<BonjourBackend> backend, ScanFunction scan, QObject *parent = nullptr,
                   SearchedFunction searched = {});
    ~MixerDiscovery() override;

    QList<DiscoveredMixer> mixers() const { return m_mixers; }
    QVariantList mixerList() const;
    bool scanning() const { return m_scanning; }
    QString scanNote() const { return m_scanNote; }

    // Browsing state, for tests and diagnostics.
    int browserCount() const { return int(m_browsers.size()); }
    int serviceCount() const { return int(m_services.size()); }

    // The first IPv4 address among socket address records, as dotted-decimal text.
    static std::optional<QString> ipv4(const QList<QByteArray> &addresses);
    // A TXT record's key/value pairs; later duplicates of a key are ignored.
    static QMap<QString, QByteArray> decodeTxt(const QByteArray &txt);
    // False only for a service whose TXT "class" is readable text without "atem" in it.
    static bool acceptsTxt(const std::optional<QByteArray> &txt);

public slots:
    void start();
    void restart();
    void scanSubnet();

signals:
    void mixersChanged();
    void scanningChanged();
    void scanNoteChanged();

private:
    struct Service
    {
        BonjourService service;
        std::unique_ptr<BonjourResolver> resolver;
    };

    void serviceFound(const BonjourService &service);
    void serviceRemoved(const BonjourService &service);
    void serviceResolved(const BonjourService &service, const std::optional<QByteArray> &txt,
                         const QList<QByteArray> &addresses);
    void scanFinished();
    void add(const DiscoveredMixer &mixer);
    void setScanning(bool on);
    void setScanNote(const QString &note);

    std::unique_ptr<BonjourBackend> m_backend;
    ScanFunction m_scan;
    SearchedFunction m_searched;
    QString m_scanNote;
    QList<DiscoveredMixer> m_mixers;
    bool m_scanning = false;
    std::vector<std::unique_ptr<BonjourBrowser>> m_browsers;
    std::vector<Service> m_services;
    struct ScanResult
    {
        QStringList found;
        QStringList searched;
    };
    QFutureWatcher<ScanResult> *m_scanWatcher = nullptr;
};
