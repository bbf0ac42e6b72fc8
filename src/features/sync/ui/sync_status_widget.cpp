/*
 * Draws the sync status chip: a dot, a label and an optional line of detail on a rounded
 * background. Any change of status or language runs refresh(), which rebuilds m_content and
 * applies it to the child widgets; painting, mouse and key handling then read that same content. A
 * tap or key press on a tappable chip leads to retry(), which asks the sync engine to requeue
 * blocked rows. Owners that want a steady size can reserve width and ask for the full height in
 * advance.
 */
#include "features/sync/ui/sync_status_widget.h"

#include "core/sync/sync_providers.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/snack_bar.h"

#include <algorithm>

#include <QFontMetrics>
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

// Half of one pulse, in milliseconds; the animation's duration is twice this.
constexpr int kPulseHalfMs = 800;
constexpr int kChipLineGap = 2;

const AppTheme::StateColours& syncChipColours(SyncTone tone)
{
    switch (tone) {
    case SyncTone::done:
        return AppTheme::doneState;
    case SyncTone::waiting:
        return AppTheme::waitingState;
    case SyncTone::offline:
        return AppTheme::offlineState;
    case SyncTone::failed:
        return AppTheme::failedState;
    case SyncTone::busy:
        break;
    }
    return AppTheme::busyState;
}

}  // namespace

SyncDotWidget::SyncDotWidget(QWidget* parent) : QWidget(parent), m_pulse(new QVariantAnimation(this))
{
    setFixedSize(14, 14);
    // 1 -> 0 in 800 ms and back in 800 ms, over and over.
    m_pulse->setDuration(2 * kPulseHalfMs);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_value = value.toDouble();
        update();
    });
}

void SyncDotWidget::setColor(const QColor& color)
{
    m_color = color;
    update();
}

// refresh() calls this on every status change, so an unchanged value must return early and leave
// the running animation alone.
void SyncDotWidget::setPulsing(bool pulsing)
{
    if (pulsing == isPulsing()) {
        return;
    }
    if (pulsing) {
        m_pulse->start();
    } else {
        m_pulse->stop();
        // Stopping leaves the last animated value in place, which would freeze the dot at a
        // reduced size.
        m_value = 1.0;
        update();
    }
}

bool SyncDotWidget::isPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

void SyncDotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // The value 1 gives the full 14 pixels and 0 gives 9.8, drawn around the centre.
    const double scale = 0.7 + 0.3 * m_value;
    const double side = 14.0 * scale;
    painter.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

SyncStatusWidget::SyncStatusWidget(Container& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_dot(new SyncDotWidget(this)),
      m_label(new QLabel(this)),
      m_detail(new QLabel(this))
{
    setObjectName(QStringLiteral("syncStatusChip"));
    setAttribute(Qt::WA_StyledBackground, false);
    QFont labelFont = m_label->font();
    labelFont.setBold(true);
    labelFont.setPointSizeF(labelFont.pointSizeF() + 0.5);
    m_label->setFont(labelFont);
    QFont detailFont = m_detail->font();
    detailFont.setPointSizeF(detailFont.pointSizeF() - 1.0);
    m_detail->setFont(detailFont);

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(kChipLineGap);
    lines->addWidget(m_label);
    lines->addWidget(m_detail);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 14, 8);
    row->setSpacing(8);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addLayout(lines);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    connect(&m_container.read(syncStatusProvider), &StateHolderBase::changed, this, &SyncStatusWidget::refresh);
    connect(&m_container.read(localeProvider), &StateHolderBase::changed, this, &SyncStatusWidget::refresh);
    // Fills the chip from the current values, as the signals report only later changes.
    refresh();
}

bool SyncStatusWidget::isPulsing() const
{
    return m_dot->isPulsing();
}

// Meant to be called once per chip, because each call adds another connection. The width is
// measured again when the language changes, since the texts change with it.
void SyncStatusWidget::keepSteadyWidth()
{
    fixWidestWidth();
    connect(&m_container.read(localeProvider), &StateHolderBase::changed, this, &SyncStatusWidget::fixWidestWidth);
}

void SyncStatusWidget::fixWidestWidth()
{
    const AppLanguage language = m_container.read(localeProvider).value();
    // A style may set the font only when a widget is polished, so this has to precede the
    // measuring.
    m_label->ensurePolished();
    m_detail->ensurePolished();
    const QFontMetrics labelMetrics(m_label->font());
    const QFontMetrics detailMetrics(m_detail->font());
    // The states a till passes through after every sale, and offline; a failure or blocked operations,
    // which call for a manager anyway, may widen the chip beyond this. The counts are tried one by one:
    // plural forms and digits differ in width.
    int widest = 0;
    for (const SyncEngineState state :
         {SyncEngineState::initializing, SyncEngineState::idle, SyncEngineState::syncing, SyncEngineState::offline,
          SyncEngineState::backingOff, SyncEngineState::waitingForSignIn}) {
        // Zero and one are enough for labels: only the idle label depends on the count, and only
        // on whether it is above 0.
        for (const int pending : {0, 1}) {
            const SyncChipContent shown =
                syncChipContent(SyncStatus{.state = state, .pendingCount = pending}, language);
            widest = std::max(widest, labelMetrics.size(Qt::TextSingleLine, shown.label).width());
        }
    }
    // The detail depends on the counts and not on the state, so idle stands for all states here.
    for (int pending = 1; pending <= 999; ++pending) {
        const SyncChipContent shown =
            syncChipContent(SyncStatus{.state = SyncEngineState::idle, .pendingCount = pending}, language);
        widest = std::max(widest, detailMetrics.size(Qt::TextSingleLine, shown.detailLine).width());
    }
    // Two pixels for a label's own rounding of the text's width.
    constexpr int kRounding = 2;
    const QMargins margins = layout()->contentsMargins();
    // This is a lower bound only; a longer text can still make the chip wider.
    setMinimumWidth(margins.left() + m_dot->sizeHint().width() + layout()->spacing() + widest + kRounding +
                    margins.right());
}

// Gives the height the chip has with its detail line, even while that line is hidden and left out
// of the layout. The line's height comes from the font, as the label may be empty. The label's
// margin counts twice, for top and bottom.
int SyncStatusWidget::heightWithDetail() const
{
    m_label->ensurePolished();
    m_detail->ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    const int lines = m_label->sizeHint().height() + kChipLineGap + QFontMetrics(m_detail->font()).height() +
                      m_detail->contentsMargins().top() + m_detail->contentsMargins().bottom() + 2 * m_detail->margin();
    return margins.top() + std::max(lines, m_dot->sizeHint().height()) + margins.bottom();
}

// Safe to repeat at any time is not assumed by callers: it reads both providers anew, so one
// handler serves either signal.
void SyncStatusWidget::refresh()
{
    m_content = syncChipContent(m_container.read(syncStatusProvider).value(), m_container.read(localeProvider).value());
    const QColor accent = syncChipColours(m_content.tone).accent;
    AppTheme::tintText(m_label, accent);
    AppTheme::tintText(m_detail, accent);
    m_label->setText(m_content.label);
    m_detail->setText(m_content.detailLine);
    m_detail->setVisible(!m_content.detailLine.isEmpty());
    m_dot->setColor(accent);
    m_dot->setPulsing(m_content.pulsing);
    setAccessibleName(m_content.accessibleText);
    setCursor(m_content.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The chip can be reached by keyboard only while a press would do something.
    setFocusPolicy(m_content.tappable ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void SyncStatusWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme::StateColours& colours = syncChipColours(m_content.tone);
    painter.setPen(QPen(colours.accent, 1.0));
    painter.setBrush(colours.wash);
    // Moving the box in by half the pen's width keeps the one-pixel outline inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Capped at half the height, so a low chip gets round ends: a box 30 pixels high has a radius
    // of at most 15.
    const double radius = std::min<double>(AppTheme::chipRadius, box.height() / 2.0);
    painter.drawRoundedRect(box, radius, radius);
}

// Acts on release inside the chip, so dragging off before letting go cancels the tap.
void SyncStatusWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_content.tappable) {
        retry();
    }
    QWidget::mouseReleaseEvent(event);
}

void SyncStatusWidget::keyPressEvent(QKeyEvent* event)
{
    if (m_content.tappable &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        retry();
        // The base class is skipped for a handled key, so the event is not passed on to the
        // parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

// Further presses are ignored until the engine's retryTerminal() ends, which when online includes
// waiting for the flush it starts.
QCoro::Task<void> SyncStatusWidget::retry()
{
    if (m_busy) {
        co_return;
    }
    m_busy = true;
    QPointer<SyncStatusWidget> self(this);
    try {
        co_await m_container.read(syncEngineProvider).retryTerminal();
    } catch (const std::exception&) {
        // The blocked rows stay blocked; the chip keeps showing them.
    }
    // The chip may have been destroyed during the wait, so no member is read before this check.
    if (!self) {
        co_return;
    }
    m_busy = false;
    // A chip hidden in the meantime shows no notice.
    if (isVisible()) {
        showSnackBar(this, syncRetryNotice(m_container.read(localeProvider).value()));
    }
}

}  // namespace velbay
