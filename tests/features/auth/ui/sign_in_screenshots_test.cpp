// Not checks: with VELBAY_SCREENSHOT_DIR set, writes the PIN screen and the manager approval dialog in
// both languages there, for a person to look at.
#include "core/session/pos_session_notifier.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/auth/ui/pin_login_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/cloud_clients.h"
#include "support/event_loop.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Saves the window as it looks now to name.png in the screenshot folder. The folder is read from
// the environment again here, so the caller must already have checked that it is set and created
// it.
void capture(QWidget& window, const QString& name)
{
    test::settle();
    QTest::qWait(200);  // the dots' fill animation
    window.grab().save(QDir(qEnvironmentVariable("VELBAY_SCREENSHOT_DIR")).filePath(name + QStringLiteral(".png")));
}

}  // namespace

TEST(SignInScreenshots, PinScreenAndApprovalDialog)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    // With no folder given the test ends here, before the theme is applied or a till or window is
    // built.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    AppTheme::applyLight(*qApp);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // Declared before the till so that it is destroyed after it: the cloud clients registered
        // in the container are handed this network manager.
        QNetworkAccessManager network;
        test::TestContainer till;
        // Both addresses are closed loopback ports, so the pictures need no running back end.
        auto settings = cloud::CloudSettings::local(QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort()),
                                                    QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort()),
                                                    QStringLiteral("p"));
        test::useCloudClients(till.container(), settings, network);
        till.container().read(localeProvider).setLocale(language);
        till.container().read(posSessionProvider).setTenant(QStringLiteral("demo"));

        for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
            // For Arabic at the smaller size this gives "_ar_1024x600", so the first picture is
            // pin_login_typing_ar_1024x600.png and no pass overwrites another's files.
            const QString suffix = QStringLiteral("_%1_%2x%3").arg(language).arg(size.width()).arg(size.height());
            test::ScreenWindow window;
            Navigator* navigator = window.open(till.container(), {.size = size, .languageDirection = true});
            auto* screen = new PinLoginScreen(till.container());
            navigator->push(screen);
            // Three digits leave the entry unfinished, so the picture shows filled and empty dots
            // side by side.
            screen->press(4);
            screen->press(2);
            screen->press(7);
            capture(window, QStringLiteral("pin_login_typing") + suffix);

            const bool arabic = language == QStringLiteral("ar");
            auto approval = showManagerOverrideModal(
                screen, till.container(),
                arabic ? QStringLiteral("مثال: طلب العميل") : QStringLiteral("e.g. customer request"),
                QStringLiteral("pos.order.void"),
                arabic ? QStringLiteral("إلغاء الطلب") : QStringLiteral("Void order"));
            test::settle();
            // The call above hands back the pending approval, not the dialog, so the dialog is
            // looked up by its type in the window.
            auto* dialog = window.findChild<ManagerOverrideModal*>();
            for (int digit = 1; digit <= 6; ++digit) {
                dialog->press(digit);  // no reason yet: the dialog asks for one
            }
            capture(window, QStringLiteral("manager_approval_reason_required") + suffix);
            // The reason is filled in only after the first picture of the dialog, so the second
            // one shows a given reason with two digits entered.
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))
                ->setPlainText(arabic ? QStringLiteral("أخطأ العميل في الطلب")
                                      : QStringLiteral("Customer changed the order"));
            dialog->press(1);
            dialog->press(2);
            capture(window, QStringLiteral("manager_approval") + suffix);
            // Cancelling ends the open approval while the screen, window and till of this pass
            // still exist; all three are gone before the next language starts.
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
            test::settle();
        }
    }
}

}  // namespace velbay
