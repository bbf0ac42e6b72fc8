/*
 * Draws one printer as a card of three rows: name and switch, facts, actions. The constructor
 * builds the widgets and forwards their clicks as the card's signals; showDevice then fills in
 * texts, visibility and enabled state from one device. The card changes no printer itself: a tap
 * becomes a signal, and the new state appears once the owner calls showDevice again.
 */
#include "features/printer/ui/printer_card_widget.h"

#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/text_alignment.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

const TextPair& roleLabel(PrinterRole role)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a role is added. Receipt shares the final return with any value outside the enum.
    switch (role) {
    case PrinterRole::Kitchen:
        return texts::printerRoleKitchen;
    case PrinterRole::Label:
        return texts::printerRoleLabels;
    case PrinterRole::Receipt:
        break;
    }
    return texts::printerRoleReceipt;
}

}  // namespace

PrinterCardWidget::PrinterCardWidget(QWidget* parent)
    : QFrame(parent),
      m_name(new QLabel),
      m_role(new QLabel),
      m_address(new QLabel),
      m_direct(new QLabel),
      m_enabled(new QCheckBox),
      m_paper(new QLabel),
      m_edit(new QPushButton),
      m_delete(new QToolButton),
      m_test(new QPushButton),
      m_testing(new SpinnerWidget(24, AppTheme::indigo))
{
    // The labels and most buttons have no text until the first showDevice, which also decides what
    // is visible.
    setObjectName(QStringLiteral("printerCard"));
    setProperty("role", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    m_name->setObjectName(QStringLiteral("printerName"));
    m_name->setWordWrap(true);
    m_enabled->setObjectName(QStringLiteral("enabledSwitch"));
    m_enabled->setProperty("role", QStringLiteral("switch"));
    top->addWidget(m_name, 1);
    top->addWidget(m_enabled);
    column->addLayout(top);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(8);
    m_role->setObjectName(QStringLiteral("printerRole"));
    m_address->setObjectName(QStringLiteral("printerAddress"));
    m_direct->setObjectName(QStringLiteral("printerDirect"));
    m_paper->setObjectName(QStringLiteral("printerPaper"));
    facts->addWidget(m_role);
    facts->addWidget(m_address);
    facts->addWidget(m_direct);
    facts->addStretch();
    facts->addWidget(m_paper);
    column->addLayout(facts);

    auto* actions = new QHBoxLayout;
    m_edit->setObjectName(QStringLiteral("editPrinterButton"));
    m_delete->setObjectName(QStringLiteral("deletePrinterButton"));
    m_delete->setText(QStringLiteral("✕"));
    m_test->setObjectName(QStringLiteral("testPrintButton"));
    m_testing->setObjectName(QStringLiteral("testPrintProgress"));
    actions->addWidget(m_edit);
    actions->addWidget(m_delete);
    actions->addStretch();
    actions->addWidget(m_test);
    actions->addWidget(m_testing);
    column->addLayout(actions);

    for (QWidget* child : std::initializer_list<QWidget*>{m_name, m_role, m_address, m_direct, m_enabled, m_paper,
                                                          m_edit, m_delete, m_test, m_testing}) {
        child->setParent(this);
    }
    connect(m_test, &QPushButton::clicked, this, &PrinterCardWidget::testAsked);
    connect(m_edit, &QPushButton::clicked, this, &PrinterCardWidget::editAsked);
    connect(m_delete, &QToolButton::clicked, this, &PrinterCardWidget::deleteAsked);
    // The switch has already moved when this signal goes out, but device() keeps the old enabled
    // value until showDevice is called again.
    connect(m_enabled, &QCheckBox::toggled, this, &PrinterCardWidget::enabledSwitched);
}

void PrinterCardWidget::showDevice(const PrinterDevice& device, bool busy, bool canEdit, const AppLocalizations& text)
{
    // Kept as a copy so that device() can tell a signal's receiver which printer the card stands
    // for.
    m_device = device;
    m_name->setText(device.name);
    alignToStart(m_name, text.direction());
    m_role->setText(text(roleLabel(device.role)));
    const bool addressable = device.isAddressable();
    // Tested before the connection type, so a USB or network printer without a usable address gets
    // the same warning text. Otherwise host "till" with port 9100 reads "till:9100".
    if (!addressable) {
        m_address->setText(text(texts::printerNoIp));
    } else if (device.connection == PrinterConnection::Usb) {
        m_address->setText(text(texts::printerUsbPrefix) + device.usbName);
    } else {
        m_address->setText(device.host + QLatin1Char(':') + QString::number(device.port));
    }
    AppTheme::setStyleProperty(m_address, "warning", !addressable);
    m_direct->setText(text(texts::printerDirect));
    m_direct->setVisible(addressable && device.connection == PrinterConnection::Network);
    // Of the two labels, 48 characters picks the 80 one; every other width, 32 or 42 alike, is
    // shown as 58.
    m_paper->setText(text(device.paperWidthChars == 48 ? texts::printerPaper80 : texts::printerPaper58));
    {
        // Without the blocker, setChecked would emit toggled, and refreshing the card would look
        // like the user switching the printer.
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(device.enabled);
    }
    m_enabled->setVisible(canEdit);
    m_edit->setText(text(texts::edit));
    m_edit->setVisible(canEdit);
    m_edit->setEnabled(!busy);
    m_delete->setToolTip(text(texts::deleteAction));
    m_delete->setVisible(canEdit);
    m_delete->setEnabled(!busy);
    m_test->setText(text(texts::printerTestPrint));
    // Enabled state follows the device and visibility follows busy: a disabled printer keeps a
    // greyed button, while a busy card swaps the button for the spinner.
    m_test->setEnabled(device.enabled && addressable);
    m_test->setVisible(!busy);
    m_testing->setVisible(busy);
}

}  // namespace velbay
