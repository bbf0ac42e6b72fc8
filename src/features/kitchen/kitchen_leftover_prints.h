#pragma once

// Prints the kitchen tickets a stopped run left marked (KitchenFireService::printMarked) without waiting
// for a send or for the cloud: once a branch is chosen and its printer settings are loaded, and again after
// every change of either (a printer edited). While tickets stay marked because their printer does not take
// them, it tries again every kRetryMs on the till's clock, so a printer that answers again gets them; once
// none is left it stops trying. The service serves one print of marks at a time and clears each mark as its
// printer takes the ticket, so this, a send and the kitchen relay printing at once never print a ticket twice.
#include "core/db/app_database_provider.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/rebuilder.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "features/printer/printer_settings_notifier.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace velbay {

class KitchenLeftoverPrints : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kRetryMs = 30'000;

    struct Parts {
        PosSessionNotifier& session;
        PrinterSettingsNotifier& printerSettings;
        AppDatabase& db;
        Clock& clock;
        // Asked for at the first print, when the session it reads is set.
        std::function<KitchenFireService&()> sends;
    };
    explicit KitchenLeftoverPrints(Parts parts, QObject* parent = nullptr);

    // Prints of the marks finished so far (for tests: a try has ended once this grows).
    int roundsDone() const { return m_roundsDone; }
    // Whether the last print left tickets marked, so that the timer tries again.
    bool marksLeft() const { return m_marksLeft; }

private:
    void build(BuildScope& scope);
    void startRound();
    QCoro::Task<> round();

    Parts m_parts;
    bool m_running = false;
    bool m_again = false;  // asked for while a print ran: it runs once more afterwards
    bool m_marksLeft = false;
    int m_roundsDone = 0;
    Rebuilder m_builds;
};

inline const Provider<KitchenLeftoverPrints> kitchenLeftoverPrintsProvider{
    "kitchenLeftoverPrintsProvider", [](Container& c) {
        return std::make_unique<KitchenLeftoverPrints>(KitchenLeftoverPrints::Parts{
            .session = c.read(posSessionProvider),
            .printerSettings = c.read(printerSettingsProvider),
            .db = c.read(appDatabaseProvider),
            .clock = c.read(clockProvider),
            .sends = [&c]() -> KitchenFireService& { return c.read(kitchenFireServiceProvider); },
        });
    }};

}  // namespace velbay
