/*
 * Shows a caption above a combo box whose entries carry a method id as item data. The owner calls
 * display to rebuild the list, and a pick by the user goes out as an id through the changed
 * callback, if one is set.
 */
#include "features/payment/ui/method_dropdown.h"

#include "shared/theme/menu_style.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace velbay::payment {

MethodDropdown::MethodDropdown(const char* name, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_combo(new QComboBox(this))
{
    m_combo->setObjectName(QString::fromLatin1(name));
    AppTheme::styleDropDown(m_combo);
    m_label->setProperty("role", QStringLiteral("editorLabel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_label);
    column->addWidget(m_combo);
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_combo->itemData(index);
        if (changed) {
            changed(id.isValid() ? id.toString() : m_fallback);
        }
    });
}

void MethodDropdown::display(const QString& label, const QString& chosen, const QList<PaymentMethod>& methods,
                             const QString& fallback, bool isAr)
{
    m_fallback = fallback;
    m_label->setText(label);
    // Clearing and filling move the current index. The blocker holds back the combo's signals for
    // that until the function returns, by the early return too.
    const QSignalBlocker quiet(m_combo);
    m_combo->clear();
    if (methods.isEmpty()) {
        m_combo->addItem(fallback, fallback);
        m_combo->setEnabled(false);
        return;
    }
    m_combo->setEnabled(true);
    for (const PaymentMethod& method : methods) {
        m_combo->addItem(method.displayName(isAr), method.id);
    }
    // findData gives -1 for an id that is not in the list, and max turns it into 0, so the first
    // method is shown then.
    m_combo->setCurrentIndex(std::max(0, m_combo->findData(chosen)));
}

}  // namespace velbay::payment
