#include "support/screen_window.h"

#include "app/app_flow.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/navigator.h"
#include "support/stand_in_screen.h"

#include <QResizeEvent>

namespace velbay::test {

ScreenWindow::~ScreenWindow()
{
    closeScreens();
}

Navigator* ScreenWindow::open(Container& container, const ScreenShape& shape)
{
    closeScreens();
    resize(shape.size);
    if (shape.languageDirection) {
        setLayoutDirection(container.read(localeProvider).localizations().direction());
    }
    m_navigator = new Navigator(this);
    m_navigator->resize(size());
    if (shape.appFlow) {
        new AppFlow(container, *m_navigator);
    }
    if (!shape.below.isEmpty()) {
        m_navigator->push(new StandInScreen(container, shape.below));
    }
    show();
    // A navigator made after the window was first shown shows itself.
    m_navigator->show();
    return m_navigator;
}

void ScreenWindow::closeScreens()
{
    // The screens end first, so that their dialogs answer; the dialogs, snack bars and whatever else the
    // screens put over the window then go with it, as when the window itself is deleted.
    delete m_navigator.data();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void ScreenWindow::resizeEvent(QResizeEvent* event)
{
    if (m_navigator) {
        m_navigator->resize(event->size());
    }
    QWidget::resizeEvent(event);
}

}  // namespace velbay::test
