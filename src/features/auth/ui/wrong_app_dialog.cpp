#include "features/auth/ui/wrong_app_dialog.h"

#include "shared/l10n/app_localizations.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {

QCoro::Task<void> showWrongAppDialog(QWidget* anchor, bool isAr)
{
    const AppLocalizations& text = AppLocalizations::of(isAr ? AppLanguage::Arabic : AppLanguage::English);
    auto* dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("dialog"));
    dialog->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    icon->setObjectName(QStringLiteral("wrongAppIcon"));
    icon->setPixmap(icons::deviceOff(28, AppTheme::error));
    auto* title = new QLabel(text(texts::captainTitle), dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: 700;"));
    heading->addWidget(icon);
    heading->addWidget(title, 1);
    auto* body = new QLabel(text(texts::captainBody), dialog);
    body->setObjectName(QStringLiteral("dialogMessage"));
    body->setWordWrap(true);
    layout->addLayout(heading);
    layout->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(text(texts::captainOk), dialog);
    ok->setObjectName(QStringLiteral("confirmButton"));
    ok->setProperty("role", QStringLiteral("primary"));
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(true); });
    co_await showModal(anchor, dialog, Modal::Kind::Dialog);
}

}  // namespace velbay
