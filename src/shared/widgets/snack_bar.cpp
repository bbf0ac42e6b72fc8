#include "shared/widgets/snack_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace velbay {
namespace {

// Keeps the bar at the bottom centre of the window while the window is resized.
class SnackBar : public QLabel {
public:
    SnackBar(QWidget* window, const QString& text) : QLabel(text, window)
    {
        setObjectName(QStringLiteral("snackBar"));
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        window->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            place();
        }
        return QLabel::eventFilter(watched, event);
    }

private:
    void place()
    {
        // The theme's padding and font reach a widget when it is polished, which showing does later: without
        // them the height below is that of bare text and the bar's text is cut.
        ensurePolished();
        const QWidget* window = parentWidget();
        const int barWidth = qMin(560, window->width() - 32);
        const int barHeight = heightForWidth(barWidth) > 0 ? heightForWidth(barWidth) : sizeHint().height();
        setGeometry((window->width() - barWidth) / 2, window->height() - barHeight - 24, barWidth, barHeight);
    }
};

}  // namespace

void showSnackBar(QWidget* anchor, const QString& text, std::chrono::milliseconds duration, SnackBarTone tone)
{
    QWidget* window = anchor->window();
    for (QLabel* old : window->findChildren<QLabel*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly)) {
        old->setObjectName(QString());
        old->hide();
        old->deleteLater();
    }
    auto* bar = new SnackBar(window, text);
    if (tone == SnackBarTone::error) {
        bar->setProperty("tone", QStringLiteral("error"));
    }
    bar->raise();
    bar->show();
    QTimer::singleShot(duration, bar, [bar] {
        bar->hide();
        bar->deleteLater();
    });
}

}  // namespace velbay
