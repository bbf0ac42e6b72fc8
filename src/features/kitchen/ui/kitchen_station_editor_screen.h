#pragma once

// One kitchen station on a page of its own: its name, whether the kitchen display shows it, and the
// categories, products, modifier options and printers that belong to it. Saving with a blank name does
// nothing; otherwise the page answers the station through saved() and closes. Leaving it by the back arrow
// answers nothing. The category and product choices come from the tenant's cloud catalogue, the modifier
// options from the branch's local products, the printers from the branch's printer settings (kitchen and
// receipt printers, enabled or not); each section follows its source while the page is open.
#include "core/models/kitchen_station.h"
#include "features/kitchen/kitchen_station_form.h"
#include "shared/widgets/screen.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velbay {

class KitchenStationEditorScreen : public Screen {
    Q_OBJECT
public:
    // `station`: the station to edit, or nothing for a new one.
    KitchenStationEditorScreen(Container& container, std::optional<KitchenStation> station);

    void retranslate() override;

    const KitchenStationForm& form() const { return m_form; }
    // What the save action does: answers the station and closes, unless the name is blank.
    void save();

signals:
    void saved(const KitchenStation& station);

private:
    // One selectable chip per option, or a grey "—" when there is none.
    void showChoices(QWidget* holder, const QList<RoutingOption>& options, QStringList KitchenStationForm::*ids,
                     const char* chipName);
    void showCatalogue();
    void showModifiers();
    void showPrinters();

    KitchenStationForm m_form;
    TopBar* m_topBar;
    QPushButton* m_save;
    QLabel* m_nameLabel;
    QLineEdit* m_name;
    QCheckBox* m_showOnKds;
    QLabel* m_categoriesHeading;
    QWidget* m_categories;
    QLabel* m_productsHeading;
    QWidget* m_products;
    QLabel* m_modifiersHeading;
    QWidget* m_modifiers;
    QLabel* m_printersHeading;
    QWidget* m_printers;
    QLabel* m_noPrinters;
    QLabel* m_footnote;
};

}  // namespace velbay
