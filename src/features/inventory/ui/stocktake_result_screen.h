#pragma once

#include "features/inventory/stocktake_repository.h"
#include "shared/widgets/screen.h"

#include <QAbstractTableModel>

class QFrame;
class QLabel;
class QPushButton;
class QTableView;

namespace velbay {

// The lines of a stocktake: name, counted, system and the signed variance (green above, red below, grey
// when equal).
class StocktakeResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    StocktakeResultModel(QList<StocktakeLine> lines, QObject* parent = nullptr);

    // The headers, and the language the names and figures are shown in.
    void setLanguage(QStringList headers, bool arabic);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<StocktakeLine> m_lines;
    QStringList m_headers;
    bool m_arabic = false;
};

// What a finished count found: a banner with the number of items whose count differs from the system,
// the table of lines, and Done, which goes back to where the count was started.
class StocktakeResultScreen : public Screen {
    Q_OBJECT
public:
    StocktakeResultScreen(Container& container, QList<StocktakeLine> lines);

    void retranslate() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<StocktakeLine> m_lines;
    StocktakeResultModel* m_model;
    TopBar* m_topBar;
    QFrame* m_banner;
    QLabel* m_bannerText;
    QTableView* m_table;
    QPushButton* m_done;
};

}  // namespace velbay
