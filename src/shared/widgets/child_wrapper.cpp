/*
 * Wraps one widget in a layout without margins or spacing, so the wrapper adds no room of its own
 * around the child.
 */
#include "shared/widgets/child_wrapper.h"

#include <QVBoxLayout>

namespace velbay {

ChildWrapper::ChildWrapper(const QString& name, QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    setObjectName(name);
    if (!m_child) {
        m_child = new QWidget;
        m_child->setFixedSize(0, 0);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_child);
}

}  // namespace velbay
