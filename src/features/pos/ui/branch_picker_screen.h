#pragma once

#include "core/models/branch.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "features/pos/geofence.h"
#include "shared/widgets/dialog_frame.h"
#include "shared/widgets/screen.h"

#include <QFrame>
#include <QList>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velbay {

class StatePage;

class TopBar;

// One branch of the list: the whole card is the button.
class BranchTile : public QFrame {
    Q_OBJECT
public:
    BranchTile(const Branch& branch, QWidget* parent = nullptr);

    const Branch& branch() const { return m_branch; }
    // Points the chevron onwards and keeps the texts at the start of the layout, whatever their script.
    void setDirection(Qt::LayoutDirection direction);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Branch m_branch;
    QLabel* m_name;
    QLabel* m_address;
    QLabel* m_chevron;
};

// The refusal of a branch whose geofence the device is not inside, with the way to turn location on
// where that is the cause. Answers true for "Check again", false for "Cancel".
class GeofenceBlockedDialog : public DialogFrame {
    Q_OBJECT
public:
    GeofenceBlockedDialog(const GeofenceCheck& result, const Branch& branch, bool isArabic, Location& location);

    // The refusal's message for `result`: distances are rounded to whole metres, a missing one reads 0.
    static QString message(const GeofenceCheck& result, const Branch& branch, bool isArabic);
};

// Where a signed-in cashier picks the branch they work at today, among the branches open to them. A
// branch is refused while the cashier still has a shift open at another branch, and a branch with a
// geofence opens only from inside it (see branch_choice.h). A pick selects the branch in the session.
class BranchPickerScreen : public Screen {
    Q_OBJECT
public:
    explicit BranchPickerScreen(Container& container);

    void retranslate() override;

signals:
    // The session holds the picked branch.
    void branchChosen();
    // The cashier logged out; the session keeps only its restaurant.
    void signedOut();

private:
    // The session's active branches that the cashier may pick; loaded afresh for each picker and on
    // every change of the session.
    void loadBranches(BuildScope& scope);
    QCoro::Task<void> fetchBranches(QString tenantId, QStringList allowedIds, Guard alive);
    void showBranches();

    QCoro::Task<void> pick(Branch branch);
    QCoro::Task<void> pickInner(Branch branch);
    QCoro::Task<bool> verifyGeofence(Branch branch, bool isArabic);
    QCoro::Task<void> signOut();

    TopBar* m_topBar;
    QToolButton* m_logOutButton;
    QLabel* m_subtitle;
    StatePage* m_page;
    QPushButton* m_retryButton;
    QWidget* m_listPage;
    QVBoxLayout* m_listLayout;
    QList<BranchTile*> m_tiles;

    AsyncValue<QList<Branch>> m_branches;
    bool m_picking = false;  // taps while a pick runs are ignored
    Rebuilder m_loads;
};

}  // namespace velbay
