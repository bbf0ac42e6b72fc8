#pragma once

#include "shared/theme/app_theme.h"

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;

namespace velbay::payment {

// A labelled amount on a payment tab; with a tap action it is outlined and can be tapped.
class AmountCard : public QFrame {
public:
    AmountCard(const char* name, bool emphasised, QWidget* parent = nullptr);

    void display(const QString& label, const QString& value,
                 AppTheme::AmountState state = AppTheme::AmountState::amount);
    void setTap(std::function<void()> tap);
    QString value() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_label;
    QLabel* m_value;
    std::function<void()> m_tap;
};

}  // namespace velbay::payment
