#pragma once

// The probes printer setup runs to find what a cashier cannot be expected to know: network printers on the
// LAN, the address under which the print bridge is reached, and the printers installed on the bridge's PC.
// None stores anything. Each takes what it probes as input - the address prefixes to scan, the bridge
// candidates, the base URL - so that tests and the demo probe loopback only.
//
//     const QStringList prefixes = prefixesFrom(addressesOfThisMachine);   // {"192.168.1."}
//     const QStringList printers = co_await scanPrefixes(prefixes, 9100);  // {"192.168.1.50"}
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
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

}  // namespace velbay
