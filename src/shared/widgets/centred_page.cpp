#include "shared/widgets/centred_page.h"

#include <QHBoxLayout>
#include <QWidget>

namespace velbay {

QWidget* centredPage(QWidget* body, int maxWidth, const QMargins& margins)
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(margins);
    body->setParent(page);
    body->setMaximumWidth(maxWidth);
    // A widget kept narrower than its row stands in the middle of it.
    row->addWidget(body);
    return page;
}

}  // namespace velbay
