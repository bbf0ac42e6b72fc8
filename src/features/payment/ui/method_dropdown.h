#pragma once

#include "core/repositories/payment_methods_repository.h"

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

namespace velbay::payment {

// A method picker with its label; without methods it offers its fallback id alone, disabled.
class MethodDropdown : public QWidget {
public:
    explicit MethodDropdown(const char* name, QWidget* parent = nullptr);

    std::function<void(const QString&)> changed;

    void display(const QString& label, const QString& chosen, const QList<PaymentMethod>& methods,
                 const QString& fallback, bool isAr);

private:
    QLabel* m_label;
    QComboBox* m_combo;
    QString m_fallback;
};

}  // namespace velbay::payment
