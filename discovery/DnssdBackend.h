#pragma once

#include "BonjourBackend.h"

// DNS-SD through the dns_sd.h interface: the system's own on macOS and Windows, Avahi's
// compatibility library on Linux. Every request is one DNSServiceRef whose socket a
// QSocketNotifier watches on the thread that made it; DNSServiceProcessResult hands out
// its replies there. While the daemon is missing, and after it went away, searches wait
// quietly and are made again, as with the Avahi backend.
class DnssdBackend : public BonjourBackend
{
public:
    DnssdBackend();

    std::unique_ptr<BonjourBrowser> browse(const QString &type, const QString &domain) override;
    std::unique_ptr<BonjourResolver> resolve(const BonjourService &service, int timeoutMs) override;

    // A failed search is made again after RetryFastMs while it has failed for less than
    // FastRetriesForMs (a daemon restarting), then every RetrySlowMs.
    static constexpr int RetryFastMs = 250;
    static constexpr int FastRetriesForMs = 3000;
    static constexpr int RetrySlowMs = 2000;
    // After the daemon came back, what the earlier connection reported and the new one
    // has not reported again within this time is taken as gone.
    static constexpr int SettleMs = 1500;
};
