/*
 * Runs one update from the user's side: puts up a progress dialog, hands the release to
 * UpdateInstaller and reports a failure. The flow is a coroutine that can outlive the widgets it
 * touches, so the caller, the dialog and the bar are held through QPointer and tested after the
 * wait. Without a context the update still runs, just with no dialog.
 */
#include "features/update/ui/update_dialog.h"

#include "core/diag/diag_log.h"
#include "features/update/update_installer.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/dialog_frame.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/snack_bar.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace velbay {
namespace {

DialogFrame* downloadDialog(const AppLocalizations& l10n)
{
    auto* dialog = new DialogFrame({.width = 320, .margins = {24, 24, 24, 24}, .spacing = 16});
    QVBoxLayout* layout = dialog->column();
    auto* progress = new QProgressBar(dialog);
    progress->setObjectName(QStringLiteral("updateProgress"));
    progress->setRange(0, 0);  // indeterminate until the server tells the size
    progress->setTextVisible(false);
    auto* label = new QLabel(l10n(texts::downloadingUpdate), dialog);
    label->setObjectName(QStringLiteral("updateProgressText"));
    layout->addWidget(progress);
    layout->addWidget(label);
    dialog->setLayoutDirection(l10n.direction());
    return dialog;
}

}  // namespace

QCoro::Task<void> runUpdate(QWidget* context, Container& container, AppRelease release)
{
    const QPointer<QWidget> caller(context);
    const AppLocalizations& l10n = container.read(localeProvider).localizations();
    QPointer<QProgressBar> progress;
    QPointer<DialogFrame> dialog;
    if (context) {
        dialog = downloadDialog(l10n);
        progress = dialog->findChild<QProgressBar*>();
        // Held up while the download runs, closed by this flow; not awaited.
        const ModalOptions working{.dismissible = false};
        showModal(context, dialog, Modal::Kind::Dialog, working);
    }

    try {
        const UpdateInstaller::Progress showProgress = [progress](double fraction) {
            // The bar may be gone while bytes still arrive. Setting the range to 0-100 ends the
            // indeterminate mode, and a fraction of 0.256 then shows as 26.
            if (progress) {
                progress->setRange(0, 100);
                progress->setValue(static_cast<int>(std::lround(fraction * 100.0)));
            }
        };
        co_await container.read(updateInstallerProvider)
            .downloadAndRunInstaller(release.downloadUrl, release.sha256, showProgress);
        // The dialog is left up on purpose here, covering the till until it closes.
        co_return;  // the program is ending
    } catch (const std::exception& error) {
        diagLog(QStringLiteral("update failed: ") + QString::fromUtf8(error.what()));
    }
    // Null when no dialog was shown or when it has already been destroyed; there is nothing to
    // close then.
    if (dialog) {
        Modal::of(dialog)->answer(std::nullopt);
    }
    // The root navigator stands in when the caller has gone or was never given. If that is missing
    // too, the log entry is the only trace of the failure.
    QWidget* anchor = caller ? caller.data() : container.read(rootNavigatorKey).navigator();
    if (anchor) {
        // The language is read again, as it may have changed during the download.
        showSnackBar(anchor, container.read(localeProvider).localizations()(texts::somethingWentWrong));
    }
}

}  // namespace velbay
