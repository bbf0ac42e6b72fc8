#include "features/tables/ui/tables_screen.h"

#include "core/repositories/tables_repository.h"
#include "features/tables/branch_tables.h"
#include "shared/widgets/snack_bar.h"

#include <QGridLayout>
#include <QPushButton>

namespace velbay {
namespace {

constexpr int kColumns = 4;

bool isBusy(const TableRow& table)
{
    const TableStatus status = TableStatusWire::fromWire(table.status);
    return status == TableStatus::occupied || status == TableStatus::billRequested;
}

}  // namespace

TablesScreen::TablesScreen(Container& container, bool pickMode)
    : PlaceholderScreen(container, QStringLiteral("TablesScreen"),
                        pickMode ? texts::tablesPickTitle : texts::hubTables),
      m_pickMode(pickMode)
{
    if (!pickMode) {
        return;
    }
    m_tables = new QWidget;
    m_tables->setObjectName(QStringLiteral("pickTables"));
    m_grid = new QGridLayout(m_tables);
    m_grid->setSpacing(12);
    replaceNotice(m_tables);
    connect(&container.read(branchTablesProvider), &StateHolderBase::changed, this, &TablesScreen::showTables);
    showTables();
}

void TablesScreen::showTables()
{
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AsyncValue<std::vector<TableRow>>& tables = container().read(branchTablesProvider).value();
    if (!tables.data) {
        return;
    }
    int index = 0;
    for (const TableRow& table : *tables.data) {
        auto* button = new QPushButton(table.label, m_tables);
        button->setObjectName(QStringLiteral("table_") + table.id);
        button->setProperty("busy", isBusy(table));
        connect(button, &QPushButton::clicked, this, [this, table] {
            if (isBusy(table)) {
                showSnackBar(this, l10n()(texts::tablesBusy));
                return;
            }
            leaveWith(table);
        });
        m_grid->addWidget(button, index / kColumns, index % kColumns);
        ++index;
    }
}

}  // namespace velbay
