#pragma once

#include "core/repositories/payment_methods_repository.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace velbay {
class FlowLayout;
}

namespace velbay::payment {

// A row of selectable methods, one chip each; with fewer than `least` methods it shows none.
class MethodChips : public QWidget {
public:
    explicit MethodChips(QWidget* parent = nullptr);

    std::function<void(const QString&)> chosen;

    void display(const QList<PaymentMethod>& methods, const QString& selected, bool isAr, int least);

private:
    FlowLayout* m_flow;
};

}  // namespace velbay::payment
