/*
 * Asks for the restaurant code and binds the till to it before handing over to the PIN screen. The
 * constructor builds the widgets without texts; retranslate() fills those in and start() puts an
 * existing binding's code in the field. Typing passes through dropWhitespace(), and both Return
 * and the button lead to submit(), which checks the code, stores the binding, sets the session's
 * tenant and replaces this screen. m_busy ties submit(), setBusy() and retranslate() together: it
 * turns away a second submission and blanks the button's label while the spinner shows.
 */
#include "features/auth/ui/device_setup_screen.h"

#include "core/cloud/document_path.h"
#include "core/session/pos_session_notifier.h"
#include "features/auth/device_provisioning.h"
#include "features/auth/ui/pin_login_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/top_bar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velbay {
namespace {

// A QR code mark: three finder squares and a few modules.
QIcon qrCodeIcon(const QColor& colour)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(colour, 4));
    painter.setBrush(Qt::NoBrush);
    // The near squares start 6 from the left and top edges and the far ones end at 28 + 14 = 42,
    // which leaves the same 6 at the right and bottom of the 48 pixels.
    for (const QPoint corner : {QPoint(6, 6), QPoint(28, 6), QPoint(6, 28)}) {
        painter.drawRect(QRect(corner, QSize(14, 14)));
    }
    // The corner without a finder square gets two filled blocks on its diagonal, from 30 to 36 and
    // from 38 to 44.
    painter.fillRect(QRect(30, 30, 6, 6), colour);
    painter.fillRect(QRect(38, 38, 6, 6), colour);
    return QIcon(pixmap);
}

// Codes become the tenant's document id, so one that cannot be a single path segment is refused here
// rather than turned into a different cloud path later.
bool isUsableRestaurantCode(const QString& code)
{
    // checkPathSegment() reports an unfit code by throwing. Turning that into false lets submit()
    // name the code as the problem instead of showing its general error.
    try {
        cloud::checkPathSegment(code);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

DeviceSetupScreen::DeviceSetupScreen(Container& container)
    : Screen(container),
      m_topBar(new TopBar(this)),
      m_heading(new QLabel(this)),
      m_explanation(new QLabel(this)),
      m_codeLabel(new QLabel(this)),
      m_code(new QLineEdit(this)),
      m_continue(new QPushButton(this)),
      m_spinner(new SpinnerWidget(22, Qt::white, m_continue))
{
    setObjectName(QStringLiteral("DeviceSetupScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));

    auto* icon = new QLabel(this);
    icon->setPixmap(icons::storefront(56, AppTheme::indigo));
    icon->setAlignment(Qt::AlignCenter);

    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setProperty("role", QStringLiteral("heading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    m_explanation->setObjectName(QStringLiteral("explanation"));
    m_explanation->setProperty("role", QStringLiteral("muted"));
    m_explanation->setAlignment(Qt::AlignCenter);
    m_explanation->setWordWrap(true);

    m_codeLabel->setObjectName(QStringLiteral("codeLabel"));
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->addAction(qrCodeIcon(AppTheme::mutedText), QLineEdit::LeadingPosition);
    // The code is an id: it reads left to right in either language.
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_codeLabel->setBuddy(m_code);
    // textEdited follows the user's edits, not setText(), so neither the prefill in start() nor
    // the rewrite inside dropWhitespace() sets the slot off again.
    connect(m_code, &QLineEdit::textEdited, this, &DeviceSetupScreen::dropWhitespace);
    connect(m_code, &QLineEdit::returnPressed, this, &DeviceSetupScreen::submit);

    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setProperty("role", QStringLiteral("primary"));
    m_continue->setMinimumHeight(56);
    m_spinner->hide();
    connect(m_continue, &QPushButton::clicked, this, &DeviceSetupScreen::submit);

    auto* form = new QWidget(this);
    // At most 420 wide: narrower windows scroll rather than squeeze the form.
    form->setFixedWidth(420);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setSpacing(12);
    formLayout->addWidget(icon);
    formLayout->addSpacing(4);
    formLayout->addWidget(m_heading);
    formLayout->addWidget(m_explanation);
    formLayout->addSpacing(12);
    formLayout->addWidget(m_codeLabel);
    formLayout->addWidget(m_code);
    formLayout->addSpacing(8);
    formLayout->addWidget(m_continue);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 32, 24, 32);
    // A row rather than an alignment flag, so the wrapped texts get the height they need at this width.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(form);
    row->addStretch();
    pageLayout->addStretch();
    pageLayout->addLayout(row);
    pageLayout->addStretch();

    setBody(m_topBar, page);
}

void DeviceSetupScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::deviceSetupTitle));
    m_heading->setText(text(texts::deviceSetupHeading));
    m_explanation->setText(text(texts::deviceSetupExplanation));
    m_codeLabel->setText(text(texts::restaurantCode));
    m_code->setPlaceholderText(text(texts::restaurantCodeHint));
    // Blank while busy, because the spinner stands in the middle of the button where the label
    // would be; a language change in that time keeps it blank.
    m_continue->setText(m_busy ? QString() : text(texts::continueAction));
}

void DeviceSetupScreen::start()
{
    const auto& binding = container().read(deviceProvisioningProvider).value();
    // A device that is bound already shows its present code, to be confirmed or replaced;
    // otherwise the field is left as it is.
    if (binding.data && binding.data->isProvisioned()) {
        m_code->setText(binding.data->tenantId.trimmed());
    }
    m_code->setFocus();
}

void DeviceSetupScreen::dropWhitespace(const QString& typed)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    if (!typed.contains(whitespace)) {
        return;
    }
    // setText() moves the cursor to the end, so its place is read first and put back less the
    // whitespace dropped before it. With "AB CD" and the cursor at 4, one space goes and the
    // cursor lands at 3 in "ABCD", still between C and D.
    const int cursor = m_code->cursorPosition();
    const int droppedBeforeCursor = typed.left(cursor).count(whitespace);
    m_code->setText(QString(typed).remove(whitespace));
    m_code->setCursorPosition(cursor - droppedBeforeCursor);
}

void DeviceSetupScreen::submit()
{
    const QString code = m_code->text().trimmed();
    if (code.isEmpty() || m_busy) {
        return;
    }
    if (!isUsableRestaurantCode(code)) {
        showError(texts::restaurantCodeInvalid);
        return;
    }
    setBusy(true);
    try {
        // The binding is stored before the session changes: if provision() throws, the session
        // keeps the tenant it had. On success the screen stays busy, since it is being replaced.
        container().read(deviceProvisioningProvider).provision(code);
        container().read(posSessionProvider).setTenant(code);
        navigator()->replace(new PinLoginScreen(container()));
    } catch (...) {
        // Gives the button and its label back, so that the user can try again after the error.
        setBusy(false);
        showError();
    }
}

void DeviceSetupScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_continue->setEnabled(!busy);
    m_spinner->setVisible(busy);
    // The spinner is a child of the button, so the position is in the button's own coordinates: a
    // 22 wide spinner in a 420 wide button goes to x = 199. It is worked out on every call because
    // the layout decides the button's width.
    m_spinner->move((m_continue->width() - m_spinner->width()) / 2, (m_continue->height() - m_spinner->height()) / 2);
    retranslate();
}

}  // namespace velbay
