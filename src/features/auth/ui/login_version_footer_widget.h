#pragma once

#include "features/update/app_release.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace velbay {

class Container;
class ReleaseNotifier;

// The foot of the PIN screen: the till's version and, once the published release is known, whether
// this is the latest version, with a button to update when it is not.
class LoginVersionFooterWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoginVersionFooterWidget(Container& container, QWidget* parent = nullptr);

private:
    void refresh();
    std::optional<AppRelease> currentRelease() const;

    Container& m_container;
    QPointer<ReleaseNotifier> m_releases;  // none when it cannot be followed
    QLabel* m_version;
    QFrame* m_chip;
    QLabel* m_chipIcon;
    QLabel* m_chipText;
    QPushButton* m_update;
};

}  // namespace velbay
