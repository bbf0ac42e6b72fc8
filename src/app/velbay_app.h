#pragma once

#include <QMainWindow>

namespace velbay {

// The root window of the till.
class VelbayApp : public QMainWindow {
    Q_OBJECT
public:
    explicit VelbayApp(QWidget* parent = nullptr);
};

}  // namespace velbay
