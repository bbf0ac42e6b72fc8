#pragma once

// The cashier is told when the till's database was found damaged and replaced by a new one, and what of it
// could not be saved, counted per kind of record.

#include "core/db/file_rescue.h"

#include <QObject>
#include <QString>

#include <functional>

namespace velbay {

class AppDatabase;
class AppLocalizations;
class LocaleNotifier;
struct DatabaseHealing;

// The notice of one healing in the current language.
QString healingNoticeText(const AppLocalizations& l10n, const RescuedRecords& rescued);

// Hands the notice of every healing of `db` to `show` (the window's snack bar), in the language of the moment.
class HealingNotices : public QObject {
    Q_OBJECT

public:
    HealingNotices(AppDatabase& db, const LocaleNotifier& locale, std::function<void(const QString&)> show,
                   QObject* parent = nullptr);

private:
    void onHealed(const DatabaseHealing& healing);

    const LocaleNotifier& m_locale;
    std::function<void(const QString&)> m_show;
};

}  // namespace velbay
