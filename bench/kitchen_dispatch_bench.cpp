// Kitchen dispatch through the printer service: 50 English kitchen tickets spread over 5 network printers
// (raw test printers on loopback ports) sent with printKitchenTickets, beside the same 50 byte jobs, built
// beforehand, written one after another with a bare QTcpSocket (connect, write all, wait until written,
// close) to the same listeners. Target: the service within 1.5 times the bare writes, since looking up the
// settings, building the tickets and making the transports should cost little next to the sockets. The
// same dispatch with 50 Arabic tickets, each drawn as an image, is printed beside them without a bound.
//
//     build/release/bench/kitchen_dispatch_bench
#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/platform/platform_providers.h"
#include "features/printer/escpos_kitchen_builder.h"
#include "features/printer/printer_service.h"
#include "features/printer/printer_settings_notifier.h"
#include "support/verdict.h"
#include "test-printer/raw_printer_listener.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace velbay {
namespace {

constexpr int kPrinters = 5;
constexpr int kTickets = 50;
constexpr double kBoundRatio = 1.5;

template <class T>
T awaitTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Five loopback printers that take every job, and a till whose settings name them.
class Kitchen {
public:
    Kitchen()
    {
        for (int i = 0; i < kPrinters; ++i) {
            auto listener = std::make_unique<testprinter::RawPrinterListener>();
            if (!listener->listen(QHostAddress::LocalHost, 0)) {
                throw std::runtime_error("cannot listen on loopback");
            }
            QObject::connect(listener.get(), &testprinter::RawPrinterListener::jobReceived,
                             [this](quint16, const QByteArray&) { ++m_received; });
            m_listeners.push_back(std::move(listener));
        }
        // The till's cloud is a loopback port where nothing listens: the settings start from the built-in
        // default and the ones saved below stand.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        const cloud::CloudSettings settings = cloud::CloudSettings::local(nowhere, nowhere, QStringLiteral("bench"));
        m_container.overrideProvider(preferencesProvider, [this](Container&) {
            return std::make_unique<Preferences>(m_folder.filePath(QStringLiteral("preferences.ini")));
        });
        m_container.overrideProvider(clockProvider, [](Container&) { return std::make_unique<SystemClock>(); });
        m_container.overrideProvider(
            cloudSettingsProvider, [settings](Container&) { return std::make_unique<cloud::CloudSettings>(settings); });
        m_container.overrideProvider(firestoreProvider,
                                     [this, settings](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
                                         return std::make_unique<cloud::FirestoreDocumentStore>(
                                             settings, &m_network, &m_bearer, &c.read(clockProvider));
                                     });
        PrinterSettings printers;
        for (int i = 0; i < kPrinters; ++i) {
            PrinterDevice device;
            device.id = QStringLiteral("kitchen-%1").arg(i);
            device.name = QStringLiteral("Station %1").arg(i);
            device.role = PrinterRole::Kitchen;
            device.host = QStringLiteral("127.0.0.1");
            device.port = m_listeners[i]->serverPort();
            device.paperWidthChars = 48;
            printers.devices.append(device);
        }
        awaitTask(m_container.read(printerSettingsProvider).save(printers));
    }

    PrinterService& service() { return m_container.read(printerServiceProvider); }
    quint16 port(int printer) const { return m_listeners[printer]->serverPort(); }

    // Runs the event loop until `count` more jobs than `before` have arrived.
    void waitForJobs(long long before, int count)
    {
        while (m_received < before + count) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
    }
    long long received() const { return m_received; }

private:
    QTemporaryDir m_folder;
    QNetworkAccessManager m_network;
    cloud::FixedBearer m_bearer{QStringLiteral("none")};
    std::vector<std::unique_ptr<testprinter::RawPrinterListener>> m_listeners;
    Container m_container;
    long long m_received = 0;
};

Kitchen& kitchen()
{
    static Kitchen instance;
    return instance;
}

QList<RoutedKitchenTicket> tickets(const QString& locale)
{
    const bool arabic = locale == QStringLiteral("ar");
    QList<RoutedKitchenTicket> list;
    for (int i = 0; i < kTickets; ++i) {
        KitchenTicketContent content{
            .stationName = arabic ? QStringLiteral("المشويات") : QStringLiteral("Grill"),
            .orderLabel = QStringLiteral("#%1").arg(1000 + i),
            .timeLabel = QStringLiteral("13:05"),
            .lines = {{.name = arabic ? QStringLiteral("برجر لحم") : QStringLiteral("Beef burger"),
                       .quantity = 2,
                       .modifiers = arabic ? QStringLiteral("بدون بصل") : QStringLiteral("No onion")},
                      {.name = arabic ? QStringLiteral("بطاطس") : QStringLiteral("Fries"), .quantity = 1},
                      {.name = arabic ? QStringLiteral("كولا") : QStringLiteral("Cola"),
                       .quantity = 3,
                       .notes = arabic ? QStringLiteral("بدون ثلج") : QStringLiteral("No ice")}},
            .cashierName = arabic ? QStringLiteral("منى") : QStringLiteral("Mona"),
            .orderType = QStringLiteral("dine_in"),
            .tableLabel = QStringLiteral("T%1").arg(i % 12 + 1),
            .locale = locale};
        list.append({QStringLiteral("kitchen-%1").arg(i % kPrinters), std::move(content)});
    }
    return list;
}

// The service's dispatch of a batch, until the last job has arrived.
void dispatchThroughService(Kitchen& k, const QList<RoutedKitchenTicket>& batch, benchmark::State& state)
{
    const long long before = k.received();
    const QMap<QString, PrintResult> results = awaitTask(k.service().printKitchenTickets(batch));
    for (const PrintResult& result : results) {
        if (!result.ok) {
            state.SkipWithError("a ticket was not printed");
        }
    }
    k.waitForJobs(before, kTickets);
}

// The same jobs, built beforehand, one bare socket each.
void writeWithBareSockets(Kitchen& k, const QList<QByteArray>& jobs, benchmark::State& state)
{
    const long long before = k.received();
    for (int i = 0; i < kTickets; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, k.port(i % kPrinters));
        if (!socket.waitForConnected(5'000)) {
            state.SkipWithError("connect failed");
            return;
        }
        socket.write(jobs[i]);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5'000)) {
        }
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState) {
            socket.waitForDisconnected(5'000);
        }
    }
    k.waitForJobs(before, kTickets);
}

// Each round runs the three dispatches one after another, so that a change of load hits all of them.
void BM_KitchenDispatch(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Kitchen& k = kitchen();
    const QList<RoutedKitchenTicket> english = tickets(QStringLiteral("en"));
    const QList<RoutedKitchenTicket> arabic = tickets(QStringLiteral("ar"));
    QList<QByteArray> jobs;
    for (const RoutedKitchenTicket& ticket : english) {
        jobs.append(EscPosKitchenBuilder(48).build(ticket.content));
    }
    Clock::duration bare{};
    Clock::duration service{};
    Clock::duration image{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        writeWithBareSockets(k, jobs, state);
        bare += Clock::now() - start;
        start = Clock::now();
        dispatchThroughService(k, english, state);
        service += Clock::now() - start;
        start = Clock::now();
        dispatchThroughService(k, arabic, state);
        image += Clock::now() - start;
    }
    const auto msPerRound = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["bare_ms"] = msPerRound(bare);
    state.counters["service_ms"] = msPerRound(service);
    state.counters["ratio"] = msPerRound(service) / msPerRound(bare);
    state.counters["bound_ratio"] = kBoundRatio;
    bench::labelVerdict(state, "service / bare sockets", msPerRound(service) / msPerRound(bare), kBoundRatio, "");
    state.counters["arabic_service_ms"] = msPerRound(image);
}
BENCHMARK(BM_KitchenDispatch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace velbay
