/*
 * Finds printers and the print bridge by probing addresses. A LAN scan expands prefixes into host
 * addresses and lets a pool of coroutines share them through one Scan, while the bridge functions
 * send HTTP requests and read JSON answers. Failures of a probe or request become an empty list,
 * an absent value or an error text. PrinterDiscovery binds these functions to its network manager
 * and its Targets, which decide whether the machine's own interfaces are read.
 */
#include "features/printer/printer_discovery.h"

#include "core/cloud/cloud_http.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

namespace velbay {
namespace {

using namespace std::chrono_literals;

int lastNumber(const QString& address)
{
    bool ok = false;
    const int number = address.section(QLatin1Char('.'), -1).toInt(&ok);
    return ok ? number : 0;
}

// State shared by the workers of one scan, kept alive by the shared_ptr each of them holds. It
// needs no lock: the workers are coroutines on one thread and switch only at a co_await.
struct Scan {
    QStringList addresses;
    int port = 9100;
    std::chrono::milliseconds timeout{400};
    qsizetype next = 0;
    QStringList found;
};

// Takes the next address of the scan until none is left.
QCoro::Task<> probeWorker(std::shared_ptr<Scan> scan)
{
    while (scan->next < scan->addresses.size()) {
        // Reading and advancing `next` happens with no co_await between, so no two workers get the
        // same address.
        const QString address = scan->addresses[scan->next++];
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(address), static_cast<quint16>(scan->port));
        const auto timeout = scan->timeout;
        bool connected = co_await qCoro(socket).waitForConnected(timeout);
        // A refused connection has already left ConnectingState, so only undecided probes pay for
        // the extra turn.
        if (!connected && socket.state() == QAbstractSocket::ConnectingState) {
            // The time-out counts from the start of this probe, and starting hundreds of probes keeps the
            // event loop busy for a while: a connection the system had already made may not have been read
            // yet. One more turn of the loop reads it.
            QTimer turn;
            turn.setSingleShot(true);
            turn.start(0);
            co_await qCoro(&turn, &QTimer::timeout);
        }
        // The state is read again because the extra turn may have completed the connection after
        // waitForConnected gave up.
        connected = connected || socket.state() == QAbstractSocket::ConnectedState;
        if (connected) {
            scan->found.append(address);
            // Nothing was written to the socket, so it can be dropped at once instead of waiting
            // for an orderly close.
            socket.abort();
        }
    }
}

std::optional<nlohmann::json> jsonOf(const QByteArray& body)
{
    try {
        return nlohmann::json::parse(body.toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The URL is taken by value so that the coroutine owns it while suspended. An exception from
// sendHttp passes through to the caller, which is why the callers wrap this in try.
QCoro::Task<cloud::HttpAnswer> get(QNetworkAccessManager* network, QString url, std::chrono::milliseconds deadline)
{
    cloud::HttpRequest request;
    request.url = std::move(url);
    request.maxBodyBytes = 1'000'000;
    co_return co_await cloud::sendHttp(network, request, deadline);
}

}  // namespace

QStringList prefixesFrom(const QStringList& addresses)
{
    QStringList prefixes;
    for (const QString& text : addresses) {
        const QHostAddress address(text);
        const QStringList parts = text.split(QLatin1Char('.'));
        if (address.isLoopback() || parts.size() != 4) {
            continue;
        }
        const QString prefix = parts.mid(0, 3).join(QLatin1Char('.')) + QLatin1Char('.');
        if (!prefixes.contains(prefix)) {
            prefixes.append(prefix);
        }
    }
    return prefixes;
}

QCoro::Task<QStringList> scanPrefixes(QStringList prefixes, int port, std::chrono::milliseconds timeout,
                                      int maxInFlight)
{
    auto scan = std::make_shared<Scan>();
    scan->port = port;
    scan->timeout = timeout;
    for (const QString& prefix : prefixes) {
        // 0 and 255 are left out as the network and broadcast addresses of a 254-host network.
        for (int host = 1; host <= 254; ++host) {
            scan->addresses.append(prefix + QString::number(host));
        }
    }
    // probeWorker narrows the port to 16 bits, so a number outside the range would otherwise wrap
    // round to a different port.
    if (port < 1 || port > 65535) {
        co_return QStringList{};
    }
    std::vector<QCoro::Task<>> workers;
    // A limit below 1 still gives one worker, and there are never more workers than addresses.
    // Three prefixes make 762 addresses: with the default limit 512 workers start, and the other
    // 250 addresses are taken as workers come free.
    const qsizetype count = std::min<qsizetype>(std::max(maxInFlight, 1), scan->addresses.size());
    for (qsizetype i = 0; i < count; ++i) {
        // A QCoro task starts running when it is created, up to its first suspension, so the
        // probes overlap. The loop below only waits until the last one is done.
        workers.push_back(probeWorker(scan));
    }
    for (QCoro::Task<>& worker : workers) {
        co_await worker;
    }
    QStringList found = scan->found;
    // Hosts with the same last number on different prefixes stay in the order in which they were
    // found.
    std::stable_sort(found.begin(), found.end(),
                     [](const QString& a, const QString& b) { return lastNumber(a) < lastNumber(b); });
    co_return found;
}

bool isBridgeUrl(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    return parsed.isValid() &&
           (parsed.scheme() == QStringLiteral("http") || parsed.scheme() == QStringLiteral("https")) &&
           !parsed.host().isEmpty();
}

QStringList defaultBridgeCandidates()
{
    return {QStringLiteral("http://127.0.0.1:9101"), QStringLiteral("http://127.0.0.1:9100")};
}

// Candidates are tried one after another, and the first usable answer wins. Each new error text
// replaces the one before; a malformed candidate or a status outside 2xx moves on without setting
// one.
QCoro::Task<BridgeDetection> detectBridge(QNetworkAccessManager* network, QStringList candidates)
{
    BridgeDetection detection;
    for (const QString& candidate : candidates) {
        if (!isBridgeUrl(candidate)) {
            continue;
        }
        try {
            const QString url = candidate + QStringLiteral("/health");
            const cloud::HttpAnswer answer = co_await get(network, url, 2s);
            if (answer.status < 200 || answer.status > 299) {
                continue;
            }
            const std::optional<nlohmann::json> body = jsonOf(answer.body);
            if (!body) {
                detection.lastError = QStringLiteral("invalid JSON");
                continue;
            }
            const auto lanUrl = body->is_object() ? body->find("lanUrl") : body->end();
            // A missing, empty or non-string "lanUrl" falls back to the candidate itself. One that
            // is present but no bridge URL rules the candidate out, and the search goes on.
            if (body->is_object() && lanUrl != body->end() && lanUrl->is_string() &&
                !lanUrl->get<std::string>().empty()) {
                const QString lan = QString::fromStdString(lanUrl->get<std::string>());
                if (!isBridgeUrl(lan)) {
                    detection.lastError = QStringLiteral("invalid address");
                    continue;
                }
                detection.url = lan;
            } else {
                detection.url = candidate;
            }
            // An earlier candidate may have left an error; clearing it means a result with a URL
            // carries none.
            detection.lastError.reset();
            co_return detection;
        } catch (const std::exception& error) {
            detection.lastError = QString::fromUtf8(error.what());
        }
    }
    co_return detection;
}

// An empty optional means success, so a caller must read a value as the reason for failure.
QCoro::Task<std::optional<QString>> testBridge(QNetworkAccessManager* network, QString baseUrl)
{
    if (!isBridgeUrl(baseUrl)) {
        co_return QStringLiteral("invalid address");
    }
    try {
        const QString url = baseUrl + QStringLiteral("/health");
        const cloud::HttpAnswer answer = co_await get(network, url, 4s);
        if (answer.status >= 200 && answer.status <= 299) {
            co_return std::nullopt;
        }
        co_return QStringLiteral("HTTP %1").arg(answer.status);
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
}

QCoro::Task<SystemPrinters> listSystemPrinters(QNetworkAccessManager* network, QString baseUrl)
{
    SystemPrinters printers;
    if (!isBridgeUrl(baseUrl)) {
        co_return printers;
    }
    try {
        const QString url = baseUrl + QStringLiteral("/system-printers");
        const cloud::HttpAnswer answer = co_await get(network, url, 6s);
        const std::optional<nlohmann::json> body = jsonOf(answer.body);
        // The order matters: operator[] on a const JSON object requires the key to exist, so
        // contains() has to come first. The same holds for the entries below.
        if (!body || !body->is_object() || !body->contains("printers") || !(*body)["printers"].is_array()) {
            co_return printers;
        }
        for (const nlohmann::json& entry : (*body)["printers"]) {
            // An entry is either a bare name or an object with a "name"; other shapes are skipped
            // without giving up the rest.
            if (entry.is_string()) {
                printers.names.append(QString::fromStdString(entry.get<std::string>()));
            } else if (entry.is_object() && entry.contains("name") && entry["name"].is_string()) {
                const QString name = QString::fromStdString(entry["name"].get<std::string>());
                printers.names.append(name);
                // The type is checked first because get<bool>() throws on anything but a boolean,
                // which would end the list early. If several entries are marked, the last one
                // becomes the default.
                if (entry.contains("isDefault") && entry["isDefault"].is_boolean() && entry["isDefault"].get<bool>()) {
                    printers.defaultName = name;
                }
            }
        }
    } catch (const std::exception&) {
        // What was gathered stands; usually nothing.
    }
    co_return printers;
}

// IPv6 addresses may pass the filter here, since prefixesFrom drops them. Two interfaces on the
// same prefix lead to one scan of it.
QStringList machineScanPrefixes()
{
    QStringList addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (!address.isLoopback() && !address.isLinkLocal()) {
                addresses.append(address.toString());
            }
        }
    }
    return prefixesFrom(addresses);
}

// The default applies only to a blank setting. "127.0.1., 10.0.0." gives just "127.0.1.", and a
// setting whose entries are all refused gives an empty list, which scans nothing.
QStringList loopbackScanPrefixes(const QString& setting)
{
    if (setting.trimmed().isEmpty()) {
        return {QStringLiteral("127.0.0.")};
    }
    QStringList prefixes;
    for (QString entry : setting.split(QLatin1Char(','))) {
        entry = entry.trimmed();
        if (!entry.endsWith(QLatin1Char('.'))) {
            continue;
        }
        const QStringList parts = entry.chopped(1).split(QLatin1Char('.'));
        const bool numbers =
            parts.size() == 3 && std::all_of(parts.begin(), parts.end(), [](const QString& part) {
                bool ok = false;
                const int number = part.toInt(&ok);
                // Comparing with the number written back refuses spellings toInt accepts, such as
                // "01" or "+1", so each prefix has one form and the duplicate check can compare
                // text.
                return ok && part.size() <= 3 && number >= 0 && number <= 255 && part == QString::number(number);
            });
        if (numbers && parts[0] == QStringLiteral("127") && !prefixes.contains(entry)) {
            prefixes.append(entry);
        }
    }
    return prefixes;
}

PrinterDiscovery::Targets PrinterDiscovery::Targets::forBuild(const QProcessEnvironment& environment)
{
    Targets targets;
#ifdef VELBAY_USE_EMULATOR
    targets.scanPrefixes = loopbackScanPrefixes(environment.value(QStringLiteral("VELBAY_PRINTER_SCAN_PREFIXES")));
#else
    Q_UNUSED(environment);
    // Clearing the default loopback list is what makes discoverPrinters read the machine's
    // interfaces.
    targets.scanPrefixes.reset();
#endif
    return targets;
}

QCoro::Task<QStringList> PrinterDiscovery::discoverPrinters(int port)
{
    try {
        // The test is whether a list is set, not whether it has entries: an empty list probes
        // nothing and does not fall back to the real networks. The interfaces are read anew on
        // each call, so a network joined later is seen.
        const QStringList prefixes = m_targets.scanPrefixes ? *m_targets.scanPrefixes : machineScanPrefixes();
        co_return co_await scanPrefixes(prefixes, port);
    } catch (const std::exception&) {
        co_return QStringList{};
    }
}

QCoro::Task<BridgeDetection> PrinterDiscovery::detectBridge()
{
    // The namespace is needed because the bare name would find this member function. The task uses
    // m_network by pointer, so this object must outlive it; the two functions below work the same
    // way.
    co_return co_await velbay::detectBridge(&m_network, m_targets.bridgeCandidates);
}

QCoro::Task<std::optional<QString>> PrinterDiscovery::testBridge(QString baseUrl)
{
    co_return co_await velbay::testBridge(&m_network, std::move(baseUrl));
}

QCoro::Task<SystemPrinters> PrinterDiscovery::listSystemPrinters(QString baseUrl)
{
    co_return co_await velbay::listSystemPrinters(&m_network, std::move(baseUrl));
}

}  // namespace velbay
