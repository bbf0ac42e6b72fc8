#pragma once

#include <QWidget>

namespace velbay {

// A view that shows its one child unchanged and does its work while it exists: the watchers and relays
// that the root window places around the navigator derive from it. With no child it holds an empty box of
// zero size.
class ChildWrapper : public QWidget {
    Q_OBJECT
public:
    ChildWrapper(const QString& name, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

private:
    QWidget* m_child;
};

}  // namespace velbay
