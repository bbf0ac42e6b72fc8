#pragma once

// The probes printer setup runs to find what a cashier cannot be expected to know: network printers on the
// LAN, the address under which the print bridge is reached, and the printers installed on the bridge's PC.
// None stores anything. Each takes what it probes as input - the address prefixes to scan, the bridge
// candidates, the base URL - so that tests and the demo probe loopback only.
//
//     const QStringList prefixes = prefixesFrom(addressesOfThisMachine);   // {"192.168.1."}
//     const QStringList printers = co_await scanPrefixes(prefixes, 9100);  // {"192.168.1.50"}
// The screens run them through PrinterDiscovery (below), whose targets are chosen once, where the program
// is put together.
#include "core/state/container.h"
#include "features/printer/printer_network.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace velbay {

// The "a.b.c." prefixes of the IPv4 addresses among `addresses`, each once, in order of first appearance;
// loopback and IPv6 addresses are left out.
QStringList prefixesFrom(const QStringList& addresses);

// Probes prefix + 1 … 254 of every prefix on `port` and answers the addresses that accepted a connection,
// sorted by their last number. Each probe connects within `timeout` and closes at once; at most
// `maxInFlight` probes run at a time, so that a machine with many networks does not run out of sockets.
QCoro::Task<QStringList> scanPrefixes(QStringList prefixes, int port,
                                      std::chrono::milliseconds timeout = std::chrono::milliseconds{400},
                                      int maxInFlight = 512);

// Whether `url` may be asked for anything: http or https with a host.
bool isBridgeUrl(const QString& url);

// The bridge on this machine, tried in order: loopback port 9101, then 9100.
QStringList defaultBridgeCandidates();

struct BridgeDetection {
    std::optional<QString> url;        // the bridge's LAN address, or the candidate that answered
    std::optional<QString> lastError;  // when nothing answered: the last error met, if any
};
// GET <candidate>/health, 2 s each: a 2xx answer ends the search with its "lanUrl" (an http or https
// address), or the candidate itself when it gives none.
QCoro::Task<BridgeDetection> detectBridge(QNetworkAccessManager* network, QStringList candidates);

// GET <base>/health within 4 s: nothing on a 2xx answer, else what failed ("HTTP 503", the error's text).
QCoro::Task<std::optional<QString>> testBridge(QNetworkAccessManager* network, QString baseUrl);

struct SystemPrinters {
    QStringList names;
    std::optional<QString> defaultName;
};
// GET <base>/system-printers within 6 s: the printers the bridge's PC knows; none on any failure.
QCoro::Task<SystemPrinters> listSystemPrinters(QNetworkAccessManager* network, QString baseUrl);

// The prefixes of this machine's networks: the IPv4 addresses of its interfaces, loopback and link-local
// left out. Only the production build asks; it reads the real interfaces.
QStringList machineScanPrefixes();

// The scan prefixes of the local build's setting: a comma-separated list of "127.b.c." prefixes, "127.0.0."
// when it is blank. An entry outside 127.0.0.0/8, or that is no prefix at all, is refused (left out), so
// that no setting can turn the local build's scan onto a real network.
QStringList loopbackScanPrefixes(const QString& setting);

// The probes as printer setup runs them, on the targets this program may probe.
//     const QStringList hosts = co_await container.read(printerDiscoveryProvider).discoverPrinters(9100);
class PrinterDiscovery {
public:
    struct Targets {
        // What the LAN scan probes: these prefixes, or nothing for the networks of this machine.
        std::optional<QStringList> scanPrefixes = loopbackScanPrefixes({});
        QStringList bridgeCandidates = defaultBridgeCandidates();

        // The production build scans the machine's networks. The local build (VELBAY_USE_EMULATOR) never
        // reads the interfaces: it scans the prefixes of VELBAY_PRINTER_SCAN_PREFIXES (loopbackScanPrefixes).
        static Targets forBuild(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    };

    PrinterDiscovery(QNetworkAccessManager& network, Targets targets)
        : m_network(network), m_targets(std::move(targets))
    {
    }

    const Targets& targets() const { return m_targets; }

    // The addresses of the targets' networks that accept a connection on `port`; never fails.
    QCoro::Task<QStringList> discoverPrinters(int port);
    QCoro::Task<BridgeDetection> detectBridge();
    QCoro::Task<std::optional<QString>> testBridge(QString baseUrl);
    QCoro::Task<SystemPrinters> listSystemPrinters(QString baseUrl);

private:
    QNetworkAccessManager& m_network;
    Targets m_targets;
};

// Loopback targets unless the program chooses others (src/app), so that nothing but the production
// build ever probes a real network.
inline const Provider<PrinterDiscovery> printerDiscoveryProvider{
    "printerDiscoveryProvider", [](Container& c) {
        return std::make_unique<PrinterDiscovery>(c.read(printerNetworkProvider), PrinterDiscovery::Targets{});
    }};

}  // namespace velbay
