/*
 * Each round prints what is marked, then reads the marks table to see whether anything is left. A
 * rebuild starts a round directly, while the timer starts one only if the last round left marks
 * behind. Both go through startRound, which keeps rounds from overlapping.
 */
#include "features/kitchen/kitchen_leftover_prints.h"

#include "core/db/daos/kitchen_print_marks_dao.h"

#include <QPointer>

namespace velbay {

KitchenLeftoverPrints::KitchenLeftoverPrints(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    setObjectName(QStringLiteral("KitchenLeftoverPrints"));
    m_builds.dependOn(m_parts.session);
    m_builds.dependOn(m_parts.printerSettings);
    m_builds.rebuild();
}

void KitchenLeftoverPrints::build(BuildScope& scope)
{
    // Before the branch's settings are loaded the printer service knows no printer: every ticket would fail.
    if (m_parts.session.value().branchId.isEmpty() || !m_parts.printerSettings.current()) {
        return;
    }
    startRound();
    scope.startTimer(m_parts.clock, kRetryMs, true, [this] {
        if (m_marksLeft) {
            startRound();
        }
    });
}

void KitchenLeftoverPrints::startRound()
{
    // A request made during a round only sets m_again, and the loop in round() then goes through
    // once more. Settings changed in the middle of a print therefore still get a round of their
    // own.
    if (m_running) {
        m_again = true;
        return;
    }
    round();
}

QCoro::Task<> KitchenLeftoverPrints::round()
{
    QPointer<KitchenLeftoverPrints> self(this);
    AppDatabase& db = m_parts.db;
    m_running = true;
    do {
        m_again = false;
        // Stays true unless the table is read and found empty, so a throw from either await keeps
        // the timer trying.
        bool left = true;
        try {
            auto printing = m_parts.sends().printMarked();
            co_await std::move(printing);
            if (!self) {
                co_return;
            }
            const std::vector<KitchenPrintMarkRow> marks = co_await db.run(&KitchenPrintMarksDao::all);
            left = !marks.empty();
        } catch (...) {
            // The database or the service failed: the timer tries again.
        }
        if (!self) {
            co_return;
        }
        m_marksLeft = left;
        ++m_roundsDone;
    } while (m_again);
    m_running = false;
}

}  // namespace velbay
