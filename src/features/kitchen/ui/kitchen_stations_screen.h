#pragma once

// The kitchen stations of the session's branch: one card per station (its name, a summary of its rules,
// whether the kitchen display shows it and how many printers it prints on, an amber mark when it has no
// rules at all), with edit and delete, and a button that adds a station. Adding and editing open the
// station editor as a page of its own; what it answers is stored through the kitchen stations notifier,
// which caches it on the device and pushes it to the branch's cloud document.
#include "core/models/kitchen_station.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velbay {

class StatePage;

class KitchenStationsScreen : public Screen {
    Q_OBJECT
public:
    explicit KitchenStationsScreen(Container& container);

    void retranslate() override;
    void start() override;

    // Opens the editor for the station, or for a new one.
    void edit(std::optional<KitchenStation> station);

private:
    void refresh();
    QWidget* cardFor(const KitchenStation& station);

    QCoro::Task<void> store(KitchenStation station);
    QCoro::Task<void> remove(KitchenStation station);

    TopBar* m_topBar;
    StatePage* m_page;
    QVBoxLayout* m_cards;
    QPushButton* m_add;
};

}  // namespace velbay
