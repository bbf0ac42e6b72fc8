/*
 * Shows what a finished stocktake found, from a list of lines fixed at construction. The screen
 * keeps one copy for its banner and gives the model another for the table, so neither reads from
 * the other. The banner's tint is chosen once in the constructor, while retranslate() supplies the
 * wording and passes the headers and language to the model. Column widths come from resizeEvent(),
 * since the header's sections are fixed.
 */
#include "features/inventory/ui/stocktake_result_screen.h"

#include "features/inventory/quantity_format.h"
#include "features/inventory/ui/inventory_texts.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velbay {
namespace {

// Has to stay the column that data() serves from its default case, or the colour lands on another
// figure.
constexpr int kResultVarianceColumn = 3;

// Puts a plus before a gain, so 2 becomes +2. A gain so small that it formats as 0 stays a bare 0,
// and other values are returned just as formatted.
QString varianceText(double variance)
{
    const QString shown = formatStockQuantity(variance);
    return variance > 0 && shown != QLatin1String("0") ? QLatin1Char('+') + shown : shown;
}

QColor varianceColour(double variance)
{
    return variance > 0 ? AppTheme::success : variance < 0 ? AppTheme::danger : AppTheme::mutedText;
}

}  // namespace

StocktakeResultModel::StocktakeResultModel(QList<StocktakeLine> lines, QObject* parent)
    : QAbstractTableModel(parent), m_lines(std::move(lines))
{
}

// The new headers and language are stored before the signals go out, because views read them back
// through headerData() and data() in response.
void StocktakeResultModel::setLanguage(QStringList headers, bool arabic)
{
    m_headers = std::move(headers);
    m_arabic = arabic;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // Without rows the last index would be row -1, so nothing is emitted. Only the display role is
    // named, since colours and alignment don't depend on the language.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    }
}

int StocktakeResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int StocktakeResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant StocktakeResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const StocktakeLine& line = m_lines.at(index.row());
    if (role == Qt::DisplayRole) {
        const Qt::LayoutDirection direction = m_arabic ? Qt::RightToLeft : Qt::LeftToRight;
        switch (index.column()) {
        case 0:
            return line.nameIn(m_arabic);
        case 1:
            return quantityInDirection(formatStockQuantity(line.counted), direction);
        case 2:
            return quantityInDirection(formatStockQuantity(line.system), direction);
        default:
            return quantityInDirection(varianceText(line.variance()), direction);
        }
    }
    if (role == Qt::ForegroundRole && index.column() == kResultVarianceColumn) {
        return varianceColour(line.variance());
    }
    if (role == Qt::TextAlignmentRole && index.column() > 0) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return {};
}

QVariant StocktakeResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Until setLanguage() has supplied headers the list is empty, so each section falls back to
    // the base class's default instead of reading past its end.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_headers.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return m_headers.at(section);
}

// Members are initialised in the order the class declares them, so m_lines must stay ahead of
// m_model, which copies it, and m_banner ahead of m_bannerText, which takes it as parent. The
// widgets made without a parent get one once the layouts holding them are installed.
StocktakeResultScreen::StocktakeResultScreen(Container& container, QList<StocktakeLine> lines)
    : Screen(container),
      m_lines(std::move(lines)),
      m_model(new StocktakeResultModel(m_lines, this)),
      m_topBar(new TopBar(this)),
      m_banner(new QFrame),
      m_bannerText(new QLabel(m_banner)),
      m_table(new QTableView),
      m_done(new QPushButton)
{
    setObjectName(QStringLiteral("StocktakeResultScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    m_banner->setObjectName(QStringLiteral("resultBanner"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(14, 10, 14, 10);
    m_bannerText->setObjectName(QStringLiteral("resultBannerText"));
    m_bannerText->setWordWrap(true);
    bannerRow->addWidget(m_bannerText);

    m_table->setObjectName(QStringLiteral("resultTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    // Fixed sections can't be dragged by the user and follow only the widths resizeEvent() sets.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    m_done->setObjectName(QStringLiteral("resultDoneButton"));
    m_done->setProperty("role", QStringLiteral("primary"));
    // The count screen is gone (this one replaced it): going back leads to where the count was started.
    connect(m_done, &QPushButton::clicked, this, [this] { goBack(); });

    column->addWidget(m_banner);
    column->addWidget(m_table, 1);
    column->addWidget(m_done);
    const bool clean =
        std::none_of(m_lines.cbegin(), m_lines.cend(), [](const StocktakeLine& line) { return line.variance() != 0; });
    AppTheme::tintCard(m_banner, clean ? AppTheme::success : AppTheme::amber);
    setBody(m_topBar, page);
}

void StocktakeResultScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::stocktakeResultTitle));
    // Counts lines, not units: with 5 counted against 5, 3 against 4 and 9 against 6, the banner
    // says 2. The number is placed between two translated halves of the sentence.
    const auto differing = std::count_if(m_lines.cbegin(), m_lines.cend(),
                                         [](const StocktakeLine& line) { return line.counted != line.system; });
    m_bannerText->setText(differing == 0 ? text(texts::stocktakeResultClean)
                                         : text(texts::stocktakeResultVarianceBefore) + QString::number(differing) +
                                               text(texts::stocktakeResultVarianceAfter));
    // The order of these headers must match the column cases in data().
    m_model->setLanguage({text(texts::stocktakeResultItem), text(texts::stocktakeResultCounted),
                          text(texts::stocktakeResultSystem), text(texts::stocktakeResultVariance)},
                         text.isArabic());
    m_done->setText(text(texts::stocktakeResultDone));
}

// The 36 pixels taken off cover the page's side margins of 16 each and 4 more. A width of 996
// gives a unit of 160, so the item column gets 480 and each figure 160. A width of 200 would give
// 27, so the floor of 40 applies and the columns need 240 in total.
void StocktakeResultScreen::resizeEvent(QResizeEvent* event)
{
    Screen::resizeEvent(event);
    // The item column three times as wide as each figure.
    // From the screen's own width: the table is laid out after this, so its own width is still the old one.
    const int unit = std::max(40, (width() - 36) / 6);
    m_table->horizontalHeader()->resizeSection(0, unit * 3);
    for (int figure = 1; figure < 4; ++figure) {
        m_table->horizontalHeader()->resizeSection(figure, unit);
    }
}

}  // namespace velbay
