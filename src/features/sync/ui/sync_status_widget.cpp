#include "features/sync/ui/sync_status_widget.h"

#include "core/sync/sync_providers.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velbay {
namespace {

constexpr int kPulseHalfMs = 800;

QColor colorOf(std::uint32_t rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

}  // namespace

SyncDotWidget::SyncDotWidget(QWidget* parent) : QWidget(parent), pulse_(new QVariantAnimation(this))
{
    setFixedSize(14, 14);
    // 1 -> 0 in 800 ms and back in 800 ms, over and over.
    pulse_->setDuration(2 * kPulseHalfMs);
    pulse_->setStartValue(1.0);
    pulse_->setKeyValueAt(0.5, 0.0);
    pulse_->setEndValue(1.0);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        value_ = value.toDouble();
        update();
    });
}

void SyncDotWidget::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void SyncDotWidget::setPulsing(bool pulsing)
{
    if (pulsing == isPulsing()) {
        return;
    }
    if (pulsing) {
        pulse_->start();
    } else {
        pulse_->stop();
        value_ = 1.0;
        update();
    }
}

bool SyncDotWidget::isPulsing() const
{
    return pulse_->state() == QAbstractAnimation::Running;
}

void SyncDotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    const double scale = 0.7 + 0.3 * value_;
    const double side = 14.0 * scale;
    painter.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

SyncStatusWidget::SyncStatusWidget(Container& container, QWidget* parent)
    : QWidget(parent), container_(container), dot_(new SyncDotWidget(this)), label_(new QLabel(this)),
      detail_(new QLabel(this))
{
    setObjectName(QStringLiteral("syncStatusChip"));
    setAttribute(Qt::WA_StyledBackground, false);
    QFont labelFont = label_->font();
    labelFont.setBold(true);
    labelFont.setPointSizeF(labelFont.pointSizeF() + 0.5);
    label_->setFont(labelFont);
    QFont detailFont = detail_->font();
    detailFont.setPointSizeF(detailFont.pointSizeF() - 1.0);
    detail_->setFont(detailFont);

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(label_);
    lines->addWidget(detail_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 14, 8);
    row->setSpacing(8);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addLayout(lines);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    connect(&container_.read(syncStatusProvider), &StateHolderBase::changed, this, &SyncStatusWidget::refresh);
    connect(&container_.read(localeProvider), &StateHolderBase::changed, this, &SyncStatusWidget::refresh);
    refresh();
}

bool SyncStatusWidget::isPulsing() const
{
    return dot_->isPulsing();
}

void SyncStatusWidget::refresh()
{
    content_ = syncChipContent(container_.read(syncStatusProvider).value(), container_.read(localeProvider).value());
    const QColor accent = colorOf(content_.accentRgb);
    const QString colour = QStringLiteral("color: %1; background: transparent;").arg(accent.name());
    label_->setStyleSheet(colour);
    detail_->setStyleSheet(colour);
    label_->setText(content_.label);
    detail_->setText(content_.detailLine);
    detail_->setVisible(!content_.detailLine.isEmpty());
    dot_->setColor(accent);
    dot_->setPulsing(content_.pulsing);
    setAccessibleName(content_.accessibleText);
    setCursor(content_.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(content_.tappable ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void SyncStatusWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colorOf(content_.accentRgb), 1.0));
    painter.setBrush(colorOf(content_.backgroundRgb));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min<double>(AppTheme::chipRadius, box.height() / 2.0);
    painter.drawRoundedRect(box, radius, radius);
}

void SyncStatusWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && content_.tappable) {
        retry();
    }
    QWidget::mouseReleaseEvent(event);
}

void SyncStatusWidget::keyPressEvent(QKeyEvent* event)
{
    if (content_.tappable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        retry();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> SyncStatusWidget::retry()
{
    if (busy_) {
        co_return;
    }
    busy_ = true;
    QPointer<SyncStatusWidget> self(this);
    try {
        co_await container_.read(syncEngineProvider).retryTerminal();
    } catch (const std::exception&) {
        // The blocked rows stay blocked; the chip keeps showing them.
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    if (isVisible()) {
        showSnackBar(this, syncRetryNotice(container_.read(localeProvider).value()));
    }
}

}  // namespace velbay
