/*
 * Defines the wording of the till's screens and printed documents as compile-time constants, each
 * holding its English side first and its Arabic side second. A caller hands a constant to
 * AppLocalizations, which takes one side and converts it from UTF-8; no language is chosen and no
 * text is joined here. Some constants are fragments that a caller sets around a name or a number,
 * so their leading and trailing spaces and brackets are part of the wording. Others carry "%1" or
 * "%2" where a value goes in, and the PluralPair constants hold several forms with "#" for the
 * count. Both sides are plain `const char*`, so swapping the two languages would still compile.
 */
#pragma once

// The one table of interface texts, English first, Arabic second, grouped by the screen that shows them.
// Add a pair here; pick it with AppLocalizations (shared/l10n/app_localizations.h).
#include "shared/l10n/app_localizations.h"

namespace velbay::texts {

// Shared by every flow.
inline constexpr TextPair somethingWentWrong{"Something went wrong. Please try again.",
                                             "حدث خطأ. يرجى المحاولة مرة أخرى."};
// The constants are `inline`, so many source files can include this header and share one object.
// The literals have static storage, so the pointers in a pair never dangle.
inline constexpr TextPair language{"Language", "اللغة"};
// The Arabic here is spelled with the vowel mark after the alef, while sessionRefusedOk, captainOk
// and openShiftFailedOk put it before. They look nearly alike but are different bytes, so the
// pairs do not compare equal.
inline constexpr TextPair ok{"OK", "حسناً"};
// Followed by the database's own reason, e.g. "database is locked".
inline constexpr TextPair databaseUnavailable{
    "The till's database cannot be opened now; it is tried again in the background: ",
    "تعذّر فتح قاعدة بيانات الجهاز الآن، وتتم إعادة المحاولة في الخلفية: "};
// Arabic has the word for cancelling here. cartDispositionBack is also "Cancel" in English but
// says "back" in Arabic, so the two cannot replace each other.
inline constexpr TextPair cancel{"Cancel", "إلغاء"};
inline constexpr TextPair back{"Back", "رجوع"};
// Fits the storeFailed() signal of LocaleNotifier: the language has already changed on the screen
// by then, and only the saving of it failed.
inline constexpr TextPair languageNotSaved{"The language could not be saved on this device.",
                                           "تعذر حفظ اللغة على هذا الجهاز."};

// The till's database was found damaged and replaced: what of it could not be saved, per kind of record.
inline constexpr TextPair healedNothingLost{"The till's records were damaged and have been repaired; nothing was lost.",
                                            "تعرضت سجلات الجهاز للتلف وتم إصلاحها، ولم يُفقد شيء."};
// Followed by the list of kinds and counts, e.g. "orders: 3, order lines: 12".
inline constexpr TextPair healedSomeLost{"The till's records were damaged and have been repaired. Could not be saved: ",
                                         "تعرضت سجلات الجهاز للتلف وتم إصلاحها. تعذر حفظ ما يلي: "};
// Says more than healedSomeLost: no record could be read at all, so there is no list of kinds to
// add and the text ends with a full stop instead of a colon and a space.
inline constexpr TextPair healedNothingRead{
    "The till's records were damaged and could not be read; the till goes on with new, empty records.",
    "تعرضت سجلات الجهاز للتلف وتعذرت قراءتها، ويتابع الجهاز بسجلات جديدة فارغة."};
// Goes between two entries of the list after healedSomeLost. Arabic has its own comma character,
// so a hard-coded ", " would be wrong in that language. Both sides include the space after the
// comma.
inline constexpr TextPair healedListSeparator{", ", "، "};
// Takes the place of the number when a count is not known, so an entry can read "orders: an
// unknown number". It starts in lower case because it stands inside a sentence.
inline constexpr TextPair healedUnknownCount{"an unknown number", "عدد غير معروف"};
// From here to healedPrintMarks come the names of the record kinds for the healedSomeLost list.
// The English ones are lower case and plural because they follow a colon or a comma, and the count
// comes after the name, so no plural form has to be chosen.
inline constexpr TextPair healedCategories{"menu categories", "أقسام القائمة"};
inline constexpr TextPair healedProducts{"menu items", "أصناف القائمة"};
inline constexpr TextPair healedOrders{"orders", "الطلبات"};
inline constexpr TextPair healedOrderLines{"order lines", "بنود الطلبات"};
inline constexpr TextPair healedShifts{"shifts", "الورديات"};
// One label for two things, held orders and table tabs, so a single count beside it covers both
// together.
inline constexpr TextPair healedHeldCarts{"held orders and table tabs", "الطلبات المعلقة وحسابات الطاولات"};
inline constexpr TextPair healedCustomers{"customers", "العملاء"};
inline constexpr TextPair healedStockMovements{"stock movements", "حركات المخزون"};
inline constexpr TextPair healedTables{"tables", "الطاولات"};
inline constexpr TextPair healedCashMovements{"cash movements", "حركات النقدية"};
inline constexpr TextPair healedRefunds{"refunds", "المرتجعات"};
// These records exist on the till alone until they are sent, so a loss reported here is a loss the
// cloud cannot make up for.
inline constexpr TextPair healedUnsentRecords{"records not yet sent", "سجلات لم تُرسل بعد"};
inline constexpr TextPair healedStockItems{"stock items", "أصناف المخزون"};
inline constexpr TextPair healedStockLevels{"stock levels", "أرصدة المخزون"};
inline constexpr TextPair healedRecipeLines{"recipe lines", "بنود الوصفات"};
inline constexpr TextPair healedSettings{"saved settings", "الإعدادات المحفوظة"};
// Counts tickets that had still to be printed, not orders: after such a loss the kitchen may lack
// paper for an order that itself was kept.
inline constexpr TextPair healedPrintMarks{"kitchen tickets waiting to print", "تذاكر مطبخ بانتظار الطباعة"};

// Splash (the same in both languages).
inline constexpr TextPair splashTagline{"Restaurant POS · نقاط بيع المطاعم", "Restaurant POS · نقاط بيع المطاعم"};

// Device setup.
inline constexpr TextPair deviceSetupTitle{"Device setup", "إعداد الجهاز"};
// The heading inside the screen; deviceSetupTitle is the shorter name of the screen itself.
inline constexpr TextPair deviceSetupHeading{"Connect this device to your restaurant", "اربط هذا الجهاز بمطعمك"};
// Neighbouring literals are joined by the compiler with nothing between them. The space before the
// closing quote of "change " is therefore needed, or the text would read "changeit."
inline constexpr TextPair deviceSetupExplanation{
    "Enter the restaurant code from your dashboard. This device will then serve that restaurant until you change "
    "it.",
    "أدخل رمز المطعم من لوحة التحكم. سيخدم هذا الجهاز ذلك المطعم حتى تقوم بتغييره."};
inline constexpr TextPair restaurantCode{"Restaurant code", "رمز المطعم"};
// An example of the form a code takes, not a word to translate, so both sides are the same Latin
// text.
inline constexpr TextPair restaurantCodeHint{"restaurant-id", "restaurant-id"};
inline constexpr TextPair continueAction{"Continue", "متابعة"};
// Sends the user back to the dashboard because that is where deviceSetupExplanation says the code
// comes from; keep the two in agreement.
inline constexpr TextPair restaurantCodeInvalid{
    "This restaurant code is not valid. Check it on your dashboard and try again.",
    "رمز المطعم هذا غير صالح. تحقق منه في لوحة التحكم وحاول مرة أخرى."};

// Sync status chip.
inline constexpr TextPair syncSyncing{"Syncing…", "جارٍ المزامنة…"};
inline constexpr TextPair syncAllSynced{"All synced", "كل شيء متزامن"};
// Work is queued and needs nothing from the user. syncWaitingForSignIn is the state in which
// sending cannot go on until someone signs in.
inline constexpr TextPair syncWaitingToSend{"Waiting to send", "في انتظار الإرسال"};
inline constexpr TextPair syncWaitingForSignIn{"Waiting for sign-in", "في انتظار تسجيل الدخول"};
// The Arabic is the same as in hubDisconnected, though the English differs ("Offline" here,
// "Disconnected" there). A search by the Arabic text finds both.
inline constexpr TextPair syncOffline{"Offline", "غير متصل"};
inline constexpr TextPair syncRetryQueued{"Retry queued", "إعادة محاولة قيد الانتظار"};
// Names who has to act, a manager, which sets it apart from syncRetryQueued, where the retry is
// already lined up.
inline constexpr TextPair syncFailed{"Sync failed — manager required", "فشل المزامنة — مطلوب مدير"};
// Lower case in English, unlike the chip states around it, so it reads as an addition to another
// text and not as a state of its own.
inline constexpr TextPair syncTapToRetry{"tap to retry", "اضغط لإعادة المحاولة"};
inline constexpr TextPair syncRetryingBlocked{"Retrying blocked operations…", "تتم إعادة محاولة العمليات المعلّقة…"};
// English gives only `other`, so a count of 1 falls back to it and reads "1 pending sync". In
// Arabic the forms for 1 and 2 have no "#", because the noun itself says one or two; the number is
// then not shown. 5 takes few and 11 takes many, both with the number. 0 and 100 read the `other`
// form: 0 because `zero` is empty, 100 because its last two digits are 00.
inline constexpr PluralPair syncPending{{.other = "# pending sync"},
                                        {.other = "# طلب في انتظار المزامنة",
                                         .one = "طلب في انتظار المزامنة",
                                         .two = "طلبان في انتظار المزامنة",
                                         .few = "# طلبات في انتظار المزامنة",
                                         .many = "# طلبًا في انتظار المزامنة"}};
// Arabic fills in just `one` and `other`. 1 shows the singular with its number, while 0, 2, 5 and
// 11 land on zero, two, few and many, find them empty and use `other`. English has `other` alone:
// "1 blocked", "4 blocked".
inline constexpr PluralPair syncBlocked{{.other = "# blocked"}, {.other = "# عمليات معلقة", .one = "# عملية معلقة"}};

// The prompt for the PIN of a cashier signed in offline, once the network is back and orders wait to be sent.
inline constexpr TextPair sendWaitingTitle{"Send waiting orders", "إرسال الطلبات المنتظرة"};
// Tells the cashier that selling can continue, so the prompt must stay one that can be put off;
// sendWaitingLater is the button for that.
inline constexpr TextPair sendWaitingExplanation{
    "The network is back. Enter your PIN to send the orders kept on this till. You can go on selling meanwhile.",
    "عادت الشبكة. أدخل رمزك لإرسال الطلبات المحفوظة على هذا الجهاز. يمكنك متابعة البيع في الأثناء."};
inline constexpr TextPair sendWaitingLater{"Later", "لاحقًا"};
// Adds that the orders are kept, because a cashier who mistypes might otherwise think the waiting
// orders were lost.
inline constexpr TextPair sendWaitingWrongPin{"Wrong PIN. The orders stay on this till until they are sent.",
                                              "رمز خاطئ. تبقى الطلبات على هذا الجهاز حتى تُرسل."};
// The PIN is a valid one but belongs to someone else. It is kept apart from sendWaitingWrongPin so
// that a colleague does not go on retyping a correct PIN.
inline constexpr TextPair sendWaitingOtherCashier{
    "This is another cashier's PIN. Enter the PIN of the cashier signed in.",
    "هذا رمز كاشير آخر. أدخل رمز الكاشير المسجّل دخوله."};
// The PIN is not at fault here: the network may be back while the cloud still does not answer, so
// the advice is to wait and not to enter another PIN.
inline constexpr TextPair sendWaitingUnreachable{
    "The cloud cannot be reached yet. The orders stay on this till; try again shortly.",
    "تعذّر الوصول إلى السحابة بعد. تبقى الطلبات على هذا الجهاز؛ حاول مرة أخرى بعد قليل."};

// A session refused by the session guard; the bodies are written around the platform or the limit.
inline constexpr TextPair sessionRefusedOk{"OK", "حسنًا"};
inline constexpr TextPair accountAlreadyOpenTitle{"Account already open", "الحساب مفتوح بالفعل"};
// Front half of a sentence that accountAlreadyOpenEnd finishes, with a platform name in the
// middle: "This account is already open on " + "Windows" + ". Close it there first." The trailing
// space keeps the name off the word before it.
inline constexpr TextPair accountAlreadyOpenStart{"This account is already open on ", "هذا الحساب مفتوح حاليًا على "};
// Starts with the full stop that closes the first sentence, so the platform name must be joined
// without a space or a stop of its own.
inline constexpr TextPair accountAlreadyOpenEnd{". Close it there first.", ". أغلقه هناك أولًا."};
inline constexpr TextPair posLimitTitle{"POS limit reached", "اكتمل عدد نقاط البيع"};
// Opens a bracket that posLimitEnd closes. With 3 in between the text reads "maximum POS limit (3
// active). Close another POS first."
inline constexpr TextPair posLimitStart{"This branch has reached its maximum POS limit (",
                                        "وصل هذا الفرع للحد الأقصى لنقاط البيع ("};
// The leading space parts the number from "active" in both languages. The word does not change
// with the number, so no plural form is needed.
inline constexpr TextPair posLimitEnd{" active). Close another POS first.", " نشطة). أغلق نقطة بيع أخرى أولًا."};
// The captain texts repeat the three POS ones with another device kind. They are whole texts and
// not a template with the kind filled in, because the Arabic nouns fit into the sentence
// differently.
inline constexpr TextPair captainLimitTitle{"Captain limit reached", "اكتمل عدد أجهزة الكابتن"};
// Works like posLimitStart: it ends at the open bracket, the limit follows, and captainLimitEnd
// closes the bracket.
inline constexpr TextPair captainLimitStart{"This branch has reached its maximum captain limit (",
                                            "وصل هذا الفرع للحد الأقصى لأجهزة الكابتن ("};
inline constexpr TextPair captainLimitEnd{" active). Close another captain first.",
                                          " نشطة). أغلق جهاز كابتن آخر أولًا."};
// The platform of the other device's shift.
inline constexpr TextPair platformWeb{"web", "المتصفح (ويب)"};
// Product names stay in Latin letters in both languages; platformWeb and platformOther are
// ordinary words and are translated.
inline constexpr TextPair platformWindows{"Windows", "Windows"};
inline constexpr TextPair platformIos{"iOS", "iOS"};
inline constexpr TextPair platformAndroid{"Android", "Android"};
inline constexpr TextPair platformMacos{"macOS", "macOS"};
inline constexpr TextPair platformLinux{"Linux", "Linux"};
// The choice when no other name fits. It is lower case with its article so that it reads on in
// accountAlreadyOpenStart: "already open on another device. Close it there first."
inline constexpr TextPair platformOther{"another device", "جهاز آخر"};
// When this till ends a session taken over on another device (English in both languages).
inline constexpr TextPair sessionTakenOver{"This session was ended because the account was opened on another device.",
                                           "This session was ended because the account was opened on another device."};

// Branch picker.
inline constexpr TextPair pickBranchTitle{"Pick a branch", "اختر الفرع"};
inline constexpr TextPair pickBranchSubtitle{"Choose the branch you're working at today.",
                                             "اختر الفرع الذي تعمل به اليوم."};
// The Arabic is the full expression for logging out. logOutConfirm has the same English but a
// shorter Arabic word, so the two are not interchangeable.
inline constexpr TextPair logOut{"Log out", "تسجيل الخروج"};
// The list could not be fetched, so trying again may help. noActiveBranches is the other empty
// list: the answer came and held no active branch.
inline constexpr TextPair branchesLoadFailed{"Couldn't load branches. Check your connection.",
                                             "تعذّر تحميل الفروع. تحقق من الاتصال."};
inline constexpr TextPair noActiveBranches{"No active branches found for this tenant.",
                                           "لا توجد فروع مفعّلة لهذا المستأجر."};
// posRetry holds the same words in both languages; a change of wording here does not reach the
// selling screen.
inline constexpr TextPair retry{"Retry", "إعادة المحاولة"};
// Suggests a restart first and reinstalling only if the trouble stays. The order matters to the
// reader, because the second step is much more drastic than the first.
inline constexpr TextPair branchOpenFailed{
    "Couldn't open the branch. Restart the app; if it persists, reinstall or contact support.",
    "تعذّر فتح الفرع. أعد تشغيل التطبيق، ولو استمرت المشكلة أعد التثبيت أو تواصل مع الدعم."};
// Here "Open shift" names a shift that is open, and the Arabic says so. hubOpenShift has the same
// English but means the action of opening one, with other Arabic words, so they must stay two
// pairs.
inline constexpr TextPair openShiftElsewhereTitle{"Open shift", "وردية مفتوحة"};
inline constexpr TextPair openShiftElsewhereMessage{
    "You still have an open shift on another branch. Close it before switching branches.",
    "لديك وردية مفتوحة على فرع آخر. اقفلها الأول قبل ما تغيّر الفرع."};
inline constexpr TextPair checkingLocation{"Checking your location…", "جارٍ التحقق من موقعك…"};
// Title for the refusals below. The body is either the sentence built from the four geofenceTooFar
// fragments, or geofenceDenied, or geofenceUnavailable.
inline constexpr TextPair geofenceBlockedTitle{"Can't open this branch here", "لا يمكن فتح هذا الفرع من هنا"};
// First of four fragments with three values between them: "You're too far from " + "Downtown" + "
// (" + "350" + " m away; allowed within " + "100" + " m). Open the POS at the branch." They must
// be joined in this order.
inline constexpr TextPair geofenceTooFarStart{"You're too far from ", "أنت بعيد عن "};
// English has just a bracket here, as its "away" comes after the number. Arabic puts "at a
// distance of" before the number, so its words sit in this fragment and not in the next one.
inline constexpr TextPair geofenceTooFarDistance{" (", " (على بُعد "};
// Carries the unit of the first number, so the distance must be given in metres and without a unit
// of its own.
inline constexpr TextPair geofenceTooFarAllowed{" m away; allowed within ", " متر؛ المسموح خلال "};
// Gives the unit of the allowed distance and closes the bracket opened by geofenceTooFarDistance.
inline constexpr TextPair geofenceTooFarEnd{" m). Open the POS at the branch.", " متر). افتح نقطة البيع داخل الفرع."};
// Access was refused, so the cure is a setting. With geofenceUnavailable access is not the
// complaint: the position itself could not be read.
inline constexpr TextPair geofenceDenied{
    "Location permission is required to open this branch. Enable location access and try again.",
    "إذن الموقع مطلوب لفتح هذا الفرع. فعّل الوصول إلى الموقع ثم حاول مجددًا."};
inline constexpr TextPair geofenceUnavailable{
    "Couldn't read your location. Make sure location services are on, then try again.",
    "تعذّر قراءة موقعك. تأكد من تشغيل خدمات الموقع ثم حاول مجددًا."};
// Heads the four numbered steps that follow. The steps depend on each other, since the app can be
// allowed to use a location only after the service is on, so their order is part of the meaning.
inline constexpr TextPair turnOnLocationHeading{"To turn on location:", "لتفعيل الموقع:"};
// The Arabic keeps the word "Location" in brackets, so that a user whose device menus are in
// English can find the entry.
inline constexpr TextPair turnOnLocationStep1{"Open your device Location settings.",
                                              "افتح إعدادات الموقع (Location) في جهازك."};
inline constexpr TextPair turnOnLocationStep2{"Turn Location on.", "فعّل خدمة الموقع."};
inline constexpr TextPair turnOnLocationStep3{"Allow Orvane POS to use your location.",
                                              "اسمح لتطبيق Orvane POS باستخدام موقعك."};
// Quotes the label of a button: the words between the quotation marks must stay equal to
// checkAgain in both languages. The English quotes are escaped, while the Arabic uses angle quotes
// that need no escape.
inline constexpr TextPair turnOnLocationStep4{"Come back here and tap \"Check again\".",
                                              "ارجع هنا واضغط «تحقق مرة أخرى»."};
inline constexpr TextPair openLocationSettings{"Open location settings", "افتح إعدادات الموقع"};
// geofence help names this label in turnOnLocationStep4, so a new wording here has to be made
// there too.
inline constexpr TextPair checkAgain{"Check again", "تحقق مرة أخرى"};
inline constexpr TextPair logOutQuestion{"Log out?", "تسجيل الخروج؟"};
// Says that no shift is opened because the question comes up before selling starts; the user loses
// no work by leaving.
inline constexpr TextPair logOutExplanation{"You'll return to the PIN screen. No shift is opened.",
                                            "ستعود إلى شاشة إدخال الرمز دون فتح وردية."};
// The answer to logOutQuestion. Its Arabic is one short word, where the question and logOut use
// the full expression.
inline constexpr TextPair logOutConfirm{"Log out", "خروج"};

// Hub.
inline constexpr TextPair hubOpenShift{"Open shift", "فتح وردية"};
// posCloseShift has the same two texts, so the hub and the selling screen name the action alike as
// long as both pairs are changed together.
inline constexpr TextPair hubCloseShift{"Close shift", "إغلاق الوردية"};
inline constexpr TextPair hubIncomingOrders{"Incoming orders", "الطلبات الواردة"};
inline constexpr TextPair hubInventory{"Inventory", "المخزون"};
inline constexpr TextPair hubTables{"Tables", "الطاولات"};
// Also the title of the printer setup screen, so a change made for the hub's tile shows there as
// well.
inline constexpr TextPair hubPrinterSetup{"Printer setup", "إعداد الطابعة"};
// Also the title of the station list, which has no title pair in its own group further down.
inline constexpr TextPair hubKitchenStations{"Kitchen Stations", "محطات المطبخ"};
inline constexpr TextPair hubSwitchBranch{"Switch branch", "تبديل الفرع"};
// The title of the selling screen.
inline constexpr TextPair sellingTitle{"Selling", "البيع"};
inline constexpr TextPair hubRole{"Role", "الدور"};
// Selling screen: seeding, the header and action bar, the menu, the item configuration sheet and tips.
// "%1" stands for a name, a count or a time.
inline constexpr TextPair posMenuTitle{"Menu", "القائمة"};
inline constexpr TextPair posSyncingMenu{"Syncing menu…", "جارٍ مزامنة القائمة…"};
inline constexpr TextPair posRetry{"Retry", "إعادة المحاولة"};
// The action bar's overflow: the actions that do not fit the width, in their order.
inline constexpr TextPair posMoreActions{"More", "المزيد"};
// Ends in a space because a time follows: "Shift opened " + "09:15". reportShiftOpened is the
// label for a report row and has no such space.
inline constexpr TextPair posShiftOpened{"Shift opened ", "بدأت الوردية "};
inline constexpr TextPair posCart{"Cart", "السلة"};
inline constexpr TextPair posSearchHint{"Search or scan barcode", "ابحث أو امسح الباركود"};
inline constexpr TextPair posAllCategories{"All", "الكل"};
inline constexpr TextPair posNoItems{"No items in this category.", "لا توجد أصناف في هذه الفئة."};
// The item was switched off by hand, as posMark86 does. posOutOfStock speaks of stock instead, so
// the two badges give different reasons why an item cannot be sold.
inline constexpr TextPair posUnavailable{"Unavailable", "موقوف"};
inline constexpr TextPair posOutOfStock{"Out of stock", "غير متوفر"};
// Shows by example what kind of reason is wanted. approvalReason is the plain label and carries no
// example.
inline constexpr TextPair posReasonHint{"Reason (e.g. sold out)", "السبب (مثال: نفد المخزون)"};
// "86" is restaurant slang for an item that can no longer be ordered. The Arabic has no such word
// and says "not available" in the brackets.
inline constexpr TextPair posMark86{"Mark item unavailable (86)", "إيقاف الصنف (غير متاح)"};
inline constexpr TextPair posMakeAvailable{"Make item available again", "إعادة إتاحة الصنف"};
// Limits the effect to this branch, so staff do not take the item to be off in the other branches
// too.
inline constexpr TextPair posMarked86{"Item marked unavailable at this branch", "تم إيقاف الصنف في هذا الفرع"};
inline constexpr TextPair posAvailableAgain{"Item is available again", "أصبح الصنف متاحًا مرة أخرى"};
inline constexpr TextPair posSizeVariant{"Size / variant", "الحجم / النوع"};
// Stands alone as a mark beside a group, whereas posGroupRequired is a full sentence that names
// the group.
inline constexpr TextPair posRequired{"Required", "مطلوب"};
// For a group where the smallest and the largest allowed number are the same, for example "Pick
// exactly 2." posPickUpTo gives just the upper limit.
inline constexpr TextPair posPickExactly{"Pick exactly %1.", "اختر %1 بالضبط."};
inline constexpr TextPair posPickUpTo{"Pick up to %1.", "اختر حتى %1."};
inline constexpr TextPair posGroupRequired{"%1 is required.", "%1 مطلوب."};
// "%1" is the number and "%2" the group: 2 and "Sauces" give "Pick at least 2 for Sauces."
// Swapping the two values would still produce a sentence, but a wrong one.
inline constexpr TextPair posPickAtLeast{"Pick at least %1 for %2.", "اختر على الأقل %1 من %2."};
inline constexpr TextPair posAddToCart{"Add to cart", "إضافة للسلة"};
inline constexpr TextPair posTables{"Tables", "الطاولات"};
inline constexpr TextPair posExpenses{"Expenses", "المصروفات"};
inline constexpr TextPair posCashTooltip{"Cash", "النقد"};
// expenseTitle repeats both texts for the sheet this action is named after. Change them together,
// or the button and the sheet will differ.
inline constexpr TextPair posRecordExpense{"Record expense", "تسجيل مصروف"};
inline constexpr TextPair posAddCashIn{"Add cash in", "إضافة نقد"};
inline constexpr TextPair posRecentOrders{"Recent orders", "الطلبات الأخيرة"};
inline constexpr TextPair posHouseAccounts{"House accounts", "حسابات العملاء"};
inline constexpr TextPair posTip{"Tip", "إكرامية"};
inline constexpr TextPair posCloseShift{"Close shift", "إغلاق الوردية"};
inline constexpr TextPair posAddTip{"Add tip", "إضافة إكرامية"};
// The currency is written into the text. cartAmountHint, currencyShort and deliveryAmount name it
// as well, so another currency means changing these four pairs.
inline constexpr TextPair posTipAmount{"Amount (EGP)", "المبلغ (ج.م)"};
inline constexpr TextPair posAdd{"Add", "إضافة"};
inline constexpr TextPair posTipAdded{"Tip added", "تمت إضافة الإكرامية"};
inline constexpr TextPair posTipFailed{"Could not add tip", "تعذّر إضافة الإكرامية"};
// The built-in roles, when no role document names them.
inline constexpr TextPair roleOwner{"Owner", "المالك"};
// A role of the platform and not of one restaurant, which is why it stands beside the owner
// instead of replacing it.
inline constexpr TextPair rolePlatformAdmin{"Platform admin", "مسؤول المنصة"};
inline constexpr TextPair roleManager{"Manager", "مدير"};
inline constexpr TextPair roleCashier{"Cashier", "كاشير"};
inline constexpr TextPair roleCaptain{"Captain", "كابتن"};
inline constexpr TextPair hubBranch{"Branch", "الفرع"};
inline constexpr TextPair hubConnected{"Connected", "متصل"};
inline constexpr TextPair hubDisconnected{"Disconnected", "غير متصل"};
// The version is joined on directly. English ends in "v" without a space, giving "Update to
// v2.4.0"; Arabic uses the word for version and a space, so the number there has no "v".
inline constexpr TextPair hubUpdateTo{"Update to v", "تحديث إلى الإصدار "};

// PIN sign-in screen, its dialogs and its release footer.
inline constexpr TextPair pinTitle{"Enter your PIN", "أدخل الرقم السري"};
// Speaks of the PIN alone. A restaurant code that is not recognised has its own text below,
// because no other PIN would help in that case.
inline constexpr TextPair pinWrong{"Wrong PIN. Please try again.", "الرقم السري غير صحيح. حاول مرة أخرى."};
// Names a button: the quoted words must match pinChangeRestaurant in both languages, or the user
// will look for a label that is not on the screen.
inline constexpr TextPair pinUnknownRestaurant{
    "Restaurant code not recognized. Tap “Change restaurant” to re-enter it.",
    "رمز المطعم غير معروف. اضغط «تغيير المطعم» لإعادة إدخاله."};
// The other refusals of a sign-in, by what went wrong; the service's own words go to the diagnostics log.
inline constexpr TextPair pinCloudUnreachable{"Could not reach the cloud service. Check the connection and try again.",
                                              "تعذّر الوصول إلى الخدمة السحابية. تحقّق من الاتصال وحاول مرة أخرى."};
// The service was not given up as unreachable but took too long. The advice is the same as in
// pinCloudUnreachable, yet the separate text tells support which of the two happened.
inline constexpr TextPair pinTimedOut{"Signing in took too long. Check the connection and try again.",
                                      "استغرق تسجيل الدخول وقتًا طويلًا. تحقّق من الاتصال وحاول مرة أخرى."};
// The waiting time is part of the text and is not filled in. If the wait changes, the number has
// to be edited in the English and in the Arabic literal.
inline constexpr TextPair pinTooManyAttempts{"Too many attempts. Try again in 5 minutes.",
                                             "محاولات كثيرة جدًا. حاول مرة أخرى بعد 5 دقائق."};
// The general refusal. It names no cause, so it belongs after the more precise texts above have
// been ruled out.
inline constexpr TextPair pinSignInFailed{"Could not sign in. Please try again.", "تعذّر تسجيل الدخول. حاول مرة أخرى."};
inline constexpr TextPair pinForgot{"Forgot PIN?", "نسيت الرقم السري؟"};
inline constexpr TextPair pinChangeRestaurant{"Change restaurant", "تغيير المطعم"};
inline constexpr TextPair pinEmailTitle{"Use email instead", "استخدم البريد الإلكتروني"};
inline constexpr TextPair pinEmailBody{"Email login UI lands in Phase 2.", "Email login UI lands in Phase 2."};
inline constexpr TextPair captainTitle{"Captain account", "حساب كابتن"};
// The account is real but meant for another app, so the text points there and does not ask for
// another PIN.
inline constexpr TextPair captainBody{"This is a captain account. Please sign in from the Captain app.",
                                      "هذا الحساب مخصّص للكباتن فقط. سجّل الدخول من تطبيق الكابتن."};
inline constexpr TextPair captainOk{"OK", "حسنًا"};
// Both languages end in "v", so the version is joined on directly in both: "latest v" + "2.4.0".
// hubUpdateTo differs, because its Arabic side ends in a space instead.
inline constexpr TextPair loginUpdateAvailable{"Update available • latest v", "يتوفّر تحديث • أحدث إصدار v"};
inline constexpr TextPair loginLatestVersion{"Latest version", "أحدث إصدار"};

// Manager approval dialog.
inline constexpr TextPair approvalHandOver{"Hand the device to a manager.", "سلّم الجهاز لمدير لإدخال الموافقة."};
inline constexpr TextPair approvalReason{"Reason", "السبب"};
inline constexpr TextPair approvalReasonRequired{"Reason is required.", "السبب مطلوب."};
// One text for two refusals, a PIN that is wrong and a person without the right. The person at the
// till is not told which of them it was.
inline constexpr TextPair approvalWrongPin{"Wrong PIN or insufficient permission.",
                                           "رقم سري خاطئ أو صلاحية غير كافية."};
// Front part of the lock message: "Locked for " + "30" + " seconds." The number goes in between
// without spaces of its own.
inline constexpr TextPair approvalLockedBefore{"Locked for ", "محظور لمدة "};
// The unit is fixed, so the remaining time must be given in whole seconds and not in minutes. The
// noun stays the same for each number, with no plural form.
inline constexpr TextPair approvalLockedAfter{" seconds.", " ثانية."};

// Self-update: the release banner and the download dialog.
inline constexpr TextPair updateAvailablePrefix{"Update available — version ", "يتوفر تحديث — الإصدار "};
// A complete sentence, unlike updateAvailablePrefix, which waits for a version. It tells the user
// that the app cannot be used further without the update.
inline constexpr TextPair updateRequired{"Update required — please install the latest version to keep using the app.",
                                         "التحديث مطلوب — يرجى تثبيت أحدث إصدار للمتابعة."};
inline constexpr TextPair updateNow{"Update now", "تحديث الآن"};
// A way round for a till that cannot install the update itself: the link can be opened elsewhere.
// downloadLinkCopied confirms it, as copying leaves nothing to see.
inline constexpr TextPair copyDownloadLink{"Copy download link", "نسخ رابط التحميل"};
inline constexpr TextPair downloadLinkCopied{"Download link copied.", "تم نسخ رابط التحميل."};
inline constexpr TextPair downloadingUpdate{"Downloading update…", "جاري تنزيل التحديث…"};

// Printed documents (receipts, bills, kitchen tickets, shift reports), in the document's own language. The
// printer's font and the drawn image word a few labels differently; those pairs are named after their
// rendering.
inline constexpr TextPair printedTaxNumber{"Tax #: ", "الرقم الضريبي: "};
// The Arabic differs from that of cartSubtotal: the printed document and the cart panel use two
// different expressions for the same sum.
inline constexpr TextPair printedSubtotal{"Subtotal", "الإجمالي الفرعي"};
inline constexpr TextPair printedTax{"Tax", "الضريبة"};
inline constexpr TextPair printedTip{"Tip", "إكرامية"};
inline constexpr TextPair printedDeliveryFee{"Delivery fee", "رسوم التوصيل"};
inline constexpr TextPair printedCustomer{"Customer", "العميل"};
inline constexpr TextPair printedPhone{"Phone", "الهاتف"};
inline constexpr TextPair printedAddress{"Address", "العنوان"};
inline constexpr TextPair printedPointsEarned{"Points earned", "نقاط مكتسبة"};
inline constexpr TextPair printedPointsBalance{"Points balance", "رصيد النقاط"};
// Printed documents use a short Arabic word for dine-in, the same as receiptDineIn. cartDineIn has
// a longer expression on the screen, so the pairs must not be merged by their English text.
inline constexpr TextPair printedDineIn{"Dine-in", "صالة"};
inline constexpr TextPair printedTakeaway{"Takeaway", "تيكاواي"};
// The Arabic is the borrowed English word, whereas cartDelivery and receiptDelivery use the Arabic
// one.
inline constexpr TextPair printedDelivery{"Delivery", "دليفري"};
// The four printedText pairs are for output in the printer's own font, the four printedImage pairs
// for the drawn image. Choose by the rendering: this one has no Arabic article, and
// printedImageDiscount has it.
inline constexpr TextPair printedTextDiscount{"Discount", "خصم"};
inline constexpr TextPair printedTextService{"Service", "خدمة"};
// Capitals give the line weight in plain printer text. The drawn version says "Total"; the Arabic
// is the same in both, since the script has no capitals.
inline constexpr TextPair printedTextTotal{"TOTAL", "الإجمالي"};
inline constexpr TextPair printedTextChange{"Change", "الباقي"};
inline constexpr TextPair printedImageDiscount{"Discount", "الخصم"};
inline constexpr TextPair printedImageService{"Service", "الخدمة"};
inline constexpr TextPair printedImageTotal{"Total", "الإجمالي"};
// The wording differs from printedTextChange in both languages: "Change Due" here, and an Arabic
// text that says the remainder belongs to the customer.
inline constexpr TextPair printedImageChange{"Change Due", "المتبقي للعميل"};
inline constexpr TextPair printedInvoiceTitle{"Simplified Tax Invoice", "فاتورة ضريبية مبسطة"};
inline constexpr TextPair printedOrderType{"Type", "النوع"};
inline constexpr TextPair printedCashier{"Cashier", "الكاشير"};
// The Arabic says "date and time" while the English says just "Date", so the value beside it
// should carry both.
inline constexpr TextPair printedDate{"Date", "التاريخ والوقت"};
inline constexpr TextPair printedQuantityHead{"Qty", "الكمية"};
inline constexpr TextPair printedItemHead{"Item", "الصنف"};
inline constexpr TextPair printedPriceHead{"Price", "السعر"};
// Leaves its bracket open for the payment method; the caller adds the closing one, as in "Payment
// (" + "Cash" + ")".
inline constexpr TextPair printedPaymentOpen{"Payment (", "الدفع ("};
inline constexpr TextPair printedProductsCount{"Products Count", "عدد المنتجات"};
// The heading over a list of cancelled items. printedVoidMark is the short mark for an item
// itself, in capitals so that the kitchen notices it.
inline constexpr TextPair printedVoidedHeading{"Voided", "أصناف ملغاة"};
inline constexpr TextPair printedVoidMark{"VOID", "ملغي"};
// The trailing space parts the word from the table's name: "Table " + "7".
inline constexpr TextPair printedTablePrefix{"Table ", "طاولة "};
// The title of a kitchen ticket whose printer has no name.
inline constexpr TextPair printedKitchenTitle{"Kitchen", "المطبخ"};

// Printer setup and the printer editor; the screen's title is hubPrinterSetup.
inline constexpr TextPair printerBridgeHeading{"Bridge URL", "عنوان الجسر"};
// Several literals are joined into one text per language, so pieces that break between words end
// in a space. It sets out the rule for the whole screen: network printers print directly, and the
// bridge is for USB printers and the captain tablet.
inline constexpr TextPair printerBridgeHelp{
    "The print bridge is needed only for USB printers and the captain tablet; Wi-Fi and network printers print "
    "directly without it. For those, run the bridge on a PC of the branch and enter that PC's LAN address, for "
    "example http://192.168.1.20:9101. The captain tablet uses the same address, not 127.0.0.1.",
    "الجسر مطلوب فقط لطابعات USB ولجهاز الكابتن؛ طابعات الواي فاي والشبكة تطبع مباشرة بدونه. لتلك الحالات شغّل "
    "الجسر على كمبيوتر في الفرع وأدخل عنوانه على الشبكة المحلية، مثل http://192.168.1.20:9101. يستخدم جهاز "
    "الكابتن نفس العنوان وليس 127.0.0.1."};
// The example address in the empty field. It has the same form as the one in printerBridgeHelp,
// with scheme and port, so the two show the user one and the same pattern.
inline constexpr TextPair printerBridgeHint{"http://192.168.1.20:9101", "http://192.168.1.20:9101"};
inline constexpr TextPair save{"Save", "حفظ"};
inline constexpr TextPair saved{"Saved.", "تم الحفظ."};
inline constexpr TextPair printerTestConnection{"Test connection", "اختبار الاتصال"};
// Finds the address that other devices can use. The help above explains why the local loopback
// address is no good for the captain tablet.
inline constexpr TextPair printerDetectLanUrl{"Detect LAN URL", "اكتشاف عنوان الشبكة"};
// Ends in a full stop because nothing follows. printerBridgeUnreachable has none, since the cause
// in brackets comes after it.
inline constexpr TextPair printerBridgeReachable{"Bridge reachable.", "تم الاتصال بالجسر."};
// Followed by " (", what failed and ")".
inline constexpr TextPair printerBridgeUnreachable{"Bridge unreachable", "تعذر الوصول إلى الجسر"};
inline constexpr TextPair printerNoLocalBridge{"no local bridge", "no local bridge"};
inline constexpr TextPair printersHeading{"Printers", "الطابعات"};
inline constexpr TextPair printersEmpty{"No printers yet. Add one to start printing.",
                                        "لا توجد طابعات بعد. أضف واحدة لبدء الطباعة."};
inline constexpr TextPair printerAdd{"Add printer", "إضافة طابعة"};
inline constexpr TextPair printerRoleReceipt{"Receipt", "الإيصال"};
inline constexpr TextPair printerRoleKitchen{"Kitchen", "المطبخ"};
inline constexpr TextPair printerRoleLabels{"Labels", "الملصقات"};
// Takes the place of the address for a printer that has none yet, so the row shows why it cannot
// print over the network.
inline constexpr TextPair printerNoIp{"No IP set", "لا يوجد عنوان IP"};
// Followed by the printer's Windows name.
inline constexpr TextPair printerUsbPrefix{"USB · ", "USB · "};
// Marks a printer that the till reaches by itself, the network case in printerBridgeHelp. Such a
// printer does not depend on the bridge being up.
inline constexpr TextPair printerDirect{"Direct · no bridge", "مباشر · بدون جسر"};
// Number and unit are the same in both languages, and the Arabic side keeps the Latin "mm".
inline constexpr TextPair printerPaper80{"80 mm", "80 mm"};
inline constexpr TextPair printerPaper58{"58 mm", "58 mm"};
inline constexpr TextPair edit{"Edit", "تعديل"};
inline constexpr TextPair deleteAction{"Delete", "حذف"};
inline constexpr TextPair printerTestPrint{"Test print", "طباعة تجريبية"};
// Claims only that the job was sent. Whether paper came out is for the person at the printer to
// see.
inline constexpr TextPair printerTestPrintSent{"Test print sent.", "تم إرسال الطباعة التجريبية."};
// Around the printer's name in double quotes.
inline constexpr TextPair printerRemoveStart{"Remove ", "إزالة "};
// A pair for a single character, because the Arabic question mark is a different, mirrored one:
// "Remove " + "\"Bar\"" + "?".
inline constexpr TextPair printerRemoveEnd{"?", "؟"};
inline constexpr TextPair printerName{"Printer name", "اسم الطابعة"};
inline constexpr TextPair printerConnection{"Connection", "نوع الاتصال"};
inline constexpr TextPair printerNetwork{"Network", "شبكة"};
inline constexpr TextPair printerUsb{"USB", "USB"};
inline constexpr TextPair printerIp{"Printer IP", "عنوان IP للطابعة"};
inline constexpr TextPair printerIpHint{"192.168.1.50", "192.168.1.50"};
inline constexpr TextPair printerPort{"Port", "المنفذ"};
inline constexpr TextPair printerScan{"Scan for printers", "بحث عن الطابعات"};
inline constexpr TextPair printerScanning{"Scanning…", "جارٍ البحث…"};
// For a USB printer the Windows name identifies the device, as the address and port do for a
// network printer.
inline constexpr TextPair printerWindowsName{"Windows printer name", "اسم الطابعة في ويندوز"};
inline constexpr TextPair printerWindowsNameHint{"EPSON TM-T20X Receipt", "EPSON TM-T20X Receipt"};
inline constexpr TextPair printerLoadInstalled{"Load installed printers", "تحميل الطابعات المثبتة"};
inline constexpr TextPair printerUsedFor{"Used for", "تُستخدم لـ"};
inline constexpr TextPair printerPaperWidth{"Paper width", "عرض الورق"};
// The label states a rule of the filter: an empty choice means all modules, not none.
// printerCategories says the same of categories, so a change of that rule must reach both texts.
inline constexpr TextPair printerModules{"Modules (leave empty for all)", "القنوات (اتركها فارغة للكل)"};
inline constexpr TextPair printerCategories{"Categories (leave empty for all)", "التصنيفات (اتركها فارغة للكل)"};
// Gives a name to products that belong to no category, so that they can still be found in the list
// of choices.
inline constexpr TextPair printerUncategorized{"Uncategorized", "بدون فئة"};
inline constexpr TextPair printerNoProducts{"No products", "لا منتجات"};
// Chooses a category as a unit, as against picking single products in it.
inline constexpr TextPair printerWholeCategory{"Whole category", "الفئة كاملة"};
// Cart panel: the lines, their dialogs and the totals. "%1" stands for a name, a count or an amount.
inline constexpr TextPair cartNewOrder{"New order", "طلب جديد"};
// Warns before the cart is cleared, since the lines in it are gone after a yes.
inline constexpr TextPair cartNewOrderMessage{"Start a new order? This clears the current cart.",
                                              "بدء طلب جديد؟ سيتم مسح السلة الحالية."};
inline constexpr TextPair cartEmpty{"Cart is empty. Add an item to begin.", "السلة فارغة. أضف صنفًا للبدء."};
// The amount follows the trailing space on the button. Once the order has left this till's cart,
// cartOrderSettledElsewhere or cartOrderMovedElsewhere is shown there instead of the amount.
inline constexpr TextPair cartCharge{"Charge ", "تحصيل "};
// The name comes first in English and last in Arabic. A placeholder allows that, where a fixed
// prefix or suffix would force one word order on both.
inline constexpr TextPair cartLineRemoved{"%1 removed", "تمت إزالة %1"};
inline constexpr TextPair cartKitchenNote{"Kitchen note", "ملاحظة للمطبخ"};
inline constexpr TextPair cartKitchenNoteHint{"e.g. no onions", "مثلاً: بدون بصل"};
inline constexpr TextPair cartApplyItemDiscount{"Apply item discount", "خصم على الصنف"};
inline constexpr TextPair cartCustomPrice{"Custom price", "سعر مخصص"};
inline constexpr TextPair cartNewPrice{"New price", "السعر الجديد"};
// Marks a line the kitchen already has. Such a line is taken off through cartVoidSentItem with a
// reason, not simply removed.
inline constexpr TextPair cartSent{"Sent", "أُرسل"};
inline constexpr TextPair cartQuantity{"Quantity", "الكمية"};
inline constexpr TextPair cartConfirm{"Confirm", "تأكيد"};
inline constexpr TextPair cartSave{"Save", "حفظ"};
// Not the same Arabic as printedSubtotal, so a cashier sees one expression in the cart and the
// customer another on paper.
inline constexpr TextPair cartSubtotal{"Subtotal", "المجموع الفرعي"};
inline constexpr TextPair cartDiscount{"Discount", "خصم"};
inline constexpr TextPair cartTotal{"Total", "الإجمالي"};
// The order's context: type, channel, delivery details and table.
inline constexpr TextPair cartDineIn{"Dine-in", "تناول داخلي"};
inline constexpr TextPair cartTakeaway{"Takeaway", "تيكاواي"};
inline constexpr TextPair cartDelivery{"Delivery", "توصيل"};
// The type is fixed once the kitchen has the order, and the text offers the one way on: a new
// order.
inline constexpr TextPair cartTypeLocked{"Order already sent to kitchen — start a new order to change its type.",
                                         "تم إرسال الطلب للمطبخ — ابدأ طلبًا جديدًا لتغيير نوعه."};
inline constexpr TextPair cartChannel{"Channel", "القناة"};
// The entry for an order without a particular channel, so the list always has a neutral choice.
inline constexpr TextPair cartChannelDefault{"Default", "الافتراضي"};
inline constexpr TextPair cartCustomerName{"Customer name", "اسم العميل"};
inline constexpr TextPair cartPhone{"Phone", "الهاتف"};
inline constexpr TextPair cartDeliveryFee{"Delivery fee", "رسوم التوصيل"};
inline constexpr TextPair cartAddress{"Address", "العنوان"};
// "%1" is the channel's name, which leads in English and closes the phrase in Arabic.
// cartAnyChannelOrderNumber does the same job when there is no name to fill in.
inline constexpr TextPair cartChannelOrderNumber{"%1 order #", "رقم طلب %1"};
inline constexpr TextPair cartAnyChannelOrderNumber{"Channel order #", "رقم طلب القناة"};
// Asks for a table. After the choice cartDineInTable shows it, as in "Dine-in · Table " + "7";
// that pair therefore ends in a space and this one does not.
inline constexpr TextPair cartDineInPickTable{"Dine-in · pick a table", "تناول داخلي · اختر طاولة"};
inline constexpr TextPair cartDineInTable{"Dine-in · Table ", "تناول داخلي · طاولة "};
// Order and item discounts, custom prices.
inline constexpr TextPair cartOrderDiscount{"Order discount", "خصم على الطلب"};
// The hint tells the range for a percentage. It is plain text and stops no one from typing 150, so
// the check has to be made on the value.
inline constexpr TextPair cartPercentHint{"Percent (0–100)", "النسبة (0–100)"};
inline constexpr TextPair cartAmountHint{"Amount in EGP", "المبلغ بالجنيه"};
// With cartPercentMode this decides how the typed number is read: 10 is ten pounds in one mode and
// a tenth of the price in the other.
inline constexpr TextPair cartAmountMode{"Amount", "مبلغ"};
inline constexpr TextPair cartPercentMode{"Percent", "نسبة"};
inline constexpr TextPair cartChooseDiscount{"Choose a discount", "اختر خصمًا جاهزًا"};
// Only "%1" is a placeholder; the percent sign after it is printed as it stands, so 25 gives "for
// 25% discount." Do not pass the value with a sign of its own.
inline constexpr TextPair cartApprovalNeeded{"Manager approval needed for %1% discount.",
                                             "موافقة المدير مطلوبة لخصم %1%."};
inline constexpr TextPair cartDiscountReasonHint{"e.g. loyalty waiver", "مثلاً: ولاء عميل"};
// For a discount on the whole order. cartItemDiscountOverLimit is the same case for one item, so a
// manager can see what is being approved.
inline constexpr TextPair cartDiscountOverLimit{"Discount over limit", "خصم يتجاوز الحد"};
inline constexpr TextPair cartItemDiscountOverLimit{"Item discount over limit", "خصم صنف يتجاوز الحد"};
inline constexpr TextPair cartPriceReasonHint{"e.g. price match", "مثلاً: مطابقة سعر"};
// Hold and recall.
inline constexpr TextPair cartHold{"Hold", "تعليق"};
inline constexpr TextPair cartHoldHint{"Table or customer", "ترابيزة أو عميل"};
inline constexpr TextPair cartRecall{"Recall", "استدعاء"};
inline constexpr TextPair cartNoHeldOrders{"No held orders.", "لا توجد طلبات معلّقة."};
// "%1" is the number of items and "%2" the detail after the dot. "items" is fixed text, so it
// stays the same for each count.
inline constexpr TextPair cartHeldItems{"%1 items · %2", "%1 صنف · %2"};
inline constexpr TextPair cartDiscard{"Discard", "حذف"};
// The quotes around "%1" belong to the text and are escaped for C++. They set off the name of the
// held order, which can be free text such as a table or a customer.
inline constexpr TextPair cartDiscardMessage{"Discard held order \"%1\"? This can't be undone.",
                                             "حذف الطلب المعلّق \"%1\"؟ لا يمكن التراجع."};
// To the kitchen and the table.
inline constexpr TextPair cartSendToKitchen{"Send to kitchen", "إرسال للمطبخ"};
inline constexpr TextPair cartResendTitle{"Resend to kitchen?", "إعادة الإرسال للمطبخ؟"};
// Comes up when nothing new is left to send. Saying yes sends the same items a second time, hence
// the question.
inline constexpr TextPair cartResendMessage{"All items were already sent. Send them again?",
                                            "تم إرسال كل الأصناف بالفعل. هل تريد إرسالها مجددًا؟"};
inline constexpr TextPair cartSendAgain{"Send again", "إرسال مجددًا"};
// Half a success: the kitchen display has the order and just the paper is missing. The text asks
// for a reprint and not for another sending, which would double the order on the display.
inline constexpr TextPair cartSentPrinterFailed{
    "Sent to the kitchen display, but a printer didn't respond — reprint if needed.",
    "أُرسلت إلى شاشة المطبخ، لكن إحدى الطابعات لم تستجب — أعد الطباعة إذا لزم."};
inline constexpr TextPair cartSentToKitchen{"Sent to kitchen", "تم الإرسال للمطبخ"};
// Sending is tied to an open shift, so the text names what to do first. refundOpenShiftFirst and
// houseAccountsNoShift set the same condition for their own actions.
inline constexpr TextPair cartOpenShiftFirst{"Open a shift before sending to the kitchen.",
                                             "افتح وردية قبل الإرسال للمطبخ."};
// There is no line to send. This differs from cartResendTitle, where there are lines but the
// kitchen has them already.
inline constexpr TextPair cartNothingToSend{"Nothing to send.", "لا يوجد ما يُرسل."};
inline constexpr TextPair cartVoidReasonHint{"Reason for void", "سبب الإلغاء"};
inline constexpr TextPair cartVoidSentItem{"Void sent item", "إلغاء صنف مُرسل"};
inline constexpr TextPair cartInventory{"Inventory", "المخزون"};
// Asked when a sent item is voided, because stock depends on the answer: cartReturnToStock puts
// the item back, cartWaste counts it as used up.
inline constexpr TextPair cartWasteQuestion{"Is this item wasted, or does it return to stock?",
                                            "هل يُعتبر الصنف هالكًا (تالف) أم يعود للمخزون؟"};
// Leaves the question without an answer. The Arabic says "back" where the English says "Cancel",
// which avoids a second use of the word for cancelling beside an item that is being cancelled.
inline constexpr TextPair cartDispositionBack{"Cancel", "رجوع"};
inline constexpr TextPair cartReturnToStock{"Return to stock", "يعود للمخزون"};
inline constexpr TextPair cartWaste{"Waste", "هالك"};
inline constexpr TextPair cartItemVoided{"Item voided", "تم إلغاء الصنف"};
inline constexpr TextPair cartPrintBill{"Print bill", "طباعة الفاتورة"};
inline constexpr TextPair cartBillPrinted{"Bill sent to printer.", "تم إرسال الفاتورة للطابعة."};
// The bill went to the cashier's printer and not to one at this device, so the text tells the user
// where the paper will be.
inline constexpr TextPair cartBillRelayed{"Bill sent to the cashier printer", "تم إرسال الفاتورة لطابعة الكاشير"};
inline constexpr TextPair cartCallCaptain{"Call captain", "نداء الكابتن"};
inline constexpr TextPair cartCaptainCalled{"Captain called", "تم نداء الكابتن"};
// The call did not get through. Without this text the cashier would wait for a captain who does
// not know of the call.
inline constexpr TextPair cartCaptainCallFailed{"Could not call the captain", "تعذّر النداء"};
// The bill, in the document's language.
inline constexpr TextPair printedAtLabel{"Printed At", "وقت الطباعة"};

// Payment: the receipt of a stored order, in the receipt's language.
inline constexpr TextPair receiptOrderNumber{"Order# ", "طلب رقم "};
inline constexpr TextPair receiptNewOrder{"New Order", "طلب جديد"};
// Stops at an open bracket for the rate: "VAT (" + "14%" + ")". The caller supplies the rate and
// the closing bracket.
inline constexpr TextPair receiptVatOpen{"VAT (", "ضريبة القيمة المضافة ("};
inline constexpr TextPair receiptDineIn{"Dine In", "صالة"};
// Joined after receiptDineIn, hence the leading space: "Dine In" + " (Table " + "7" + ")". The
// closing bracket comes from the caller.
inline constexpr TextPair receiptTableOpen{" (Table ", " (طاولة "};
inline constexpr TextPair receiptTakeaway{"Takeaway", "تيكاواي"};
inline constexpr TextPair receiptDelivery{"Delivery", "توصيل"};
inline constexpr TextPair receiptCash{"Cash", "نقدًا"};
inline constexpr TextPair receiptCard{"Card", "بطاقة"};
inline constexpr TextPair receiptSplit{"Split", "مقسوم"};
// The heading of a partial receipt, in capitals. receiptPartialLine names the payment in a row;
// their Arabic is identical, their English is not.
inline constexpr TextPair receiptPartialTitle{"PARTIAL PAYMENT", "دفعة جزئية"};
inline constexpr TextPair receiptPartialLine{"Partial payment", "دفعة جزئية"};
// The payment row of an order's final receipt that sums the partial payments taken before.
inline constexpr TextPair receiptPaidEarlier{"Paid earlier", "مدفوع سابقًا"};
// Followed by the amount still due.
inline constexpr TextPair receiptBalanceDue{"Balance still due on this table: ", "الباقي على الطاولة: "};
// Payment: the commits. The first three are shown in English whatever the screen's language.
inline constexpr TextPair paymentNoOpenShift{"No open shift — open a shift first.",
                                             "No open shift — open a shift first."};
// The printer answered or the job was refused, and the reason follows the colon and space.
// paymentReceiptPrintError is a separate prefix, so the two kinds of trouble can be told apart on
// the screen.
inline constexpr TextPair paymentReceiptPrintFailed{"Receipt print failed: ", "Receipt print failed: "};
inline constexpr TextPair paymentReceiptPrintError{"Receipt print error: ", "Receipt print error: "};
// Closing the table with unsent lines would charge for food the kitchen never heard of. The text
// offers both ways out, sending the lines or removing them.
inline constexpr TextPair paymentUnsentLines{
    "Send the unsent items to the kitchen (or remove them) before closing the table.",
    "أرسل الأصناف غير المُرسلة للمطبخ (أو احذفها) قبل إغلاق الطاولة."};
// A debt needs a debtor: without a customer there would be no account to charge the order to.
inline constexpr TextPair paymentOnAccountNeedsCustomer{"Select a customer first to charge on account.",
                                                        "اختر عميلاً أولاً للدفع على الحساب."};
// A partial payment must leave something due. With 80 due, taking 80 is a full payment, so the
// user is sent to the tabs that close the order.
inline constexpr TextPair paymentPartialIsFull{
    "That's the full balance — use Cash, Other, or Split to close out.",
    "هذا هو الإجمالي بالكامل — استخدم نقدًا أو غير ذلك أو مقسوم لإغلاق الفاتورة."};
inline constexpr TextPair paymentPendingNumber{"Pending #", "رقم مؤقت"};
// Another till got to the order first: the payment is refused before anything is taken.
inline constexpr TextPair paymentPaidElsewhere{
    "This order was already paid on another till. Nothing was taken: do not collect it again.",
    "تم دفع هذا الطلب بالفعل على جهاز آخر. لم يتم تحصيل أي مبلغ: لا تحصّله مرة أخرى."};
// The order still exists, at another table, so the cashier is told where to go on. In the paid and
// voided cases there is nothing left to collect.
inline constexpr TextPair paymentMovedElsewhere{
    "This order was moved to another table on another till. Nothing was taken: open it from its new table.",
    "تم نقل هذا الطلب إلى طاولة أخرى على جهاز آخر. لم يتم تحصيل أي مبلغ: افتحه من طاولته الجديدة."};
// States that no money was taken, as the two texts above do, so the cashier knows that nothing has
// to be given back.
inline constexpr TextPair paymentVoidedElsewhere{"This order was voided on another till. Nothing was taken.",
                                                 "تم إلغاء هذا الطلب على جهاز آخر. لم يتم تحصيل أي مبلغ."};
// The cart panel, in place of the amount on Charge, once the till learns the order left its cart.
inline constexpr TextPair cartOrderSettledElsewhere{"Paid on another till", "مدفوع على جهاز آخر"};
// Short, because it takes the place of an amount on a button; paymentMovedElsewhere tells the same
// in full.
inline constexpr TextPair cartOrderMovedElsewhere{"Moved to another table", "نُقل إلى طاولة أخرى"};

// A till that has never read its branch's taxes and receipt settings does not guess them.
inline constexpr TextPair paymentSettingsNotRead{
    "This till has not read the branch's tax settings yet. Connect it to the network once, then charge again.",
    "لم يقرأ هذا الجهاز إعدادات ضرائب الفرع بعد. اتصل بالشبكة مرة واحدة ثم أعد المحاولة."};
// A question of rights and not of the order's state: the same order can be settled by a cashier.
inline constexpr TextPair paymentBlocked{
    "You don't have permission to take payment. Only a cashier can settle the order.",
    "ليس لديك صلاحية تحصيل المدفوعات. الكاشير فقط يغلق الطلب."};
// Payment: the sheet.
inline constexpr TextPair paymentTitle{"Payment", "الدفع"};
inline constexpr TextPair paymentAddCustomer{"Add customer", "إضافة عميل"};
// First of three fragments around two amounts: "Prepaid " + "50" + " — only " + "30" + " still
// due." The prepaid sum comes first and the rest second.
inline constexpr TextPair paymentPrepaidOpen{"Prepaid ", "تم دفع "};
// Word order differs here. Arabic finishes "paid in advance" after the first amount and then leads
// into the rest, while its word for "only" waits for paymentPrepaidClose.
inline constexpr TextPair paymentPrepaidMiddle{" — only ", " مسبقًا — الباقي "};
inline constexpr TextPair paymentPrepaidClose{" still due.", " فقط."};
// The tab uses the Arabic adverb "in cash", like receiptCash. paymentCashMethodName has the
// adjective for the name of a method, so the tab and the method keep their own pairs.
inline constexpr TextPair paymentTabCash{"Cash", "نقدًا"};
inline constexpr TextPair paymentTabOther{"Card / Other", "بطاقة / أخرى"};
inline constexpr TextPair paymentTabSplit{"Split", "تقسيم"};
inline constexpr TextPair paymentTabPartial{"Partial", "جزئي"};
inline constexpr TextPair paymentAmountDue{"Amount due", "المبلغ المستحق"};
inline constexpr TextPair paymentAmountTendered{"Amount tendered", "المبلغ المدفوع"};
// Tendered less due: 100 tendered for 85 due leaves 15. The Arabic word also means "the rest",
// which is why paymentBalanceAfter adds "after that" to it.
inline constexpr TextPair paymentChange{"Change", "الباقي"};
inline constexpr TextPair paymentConfirmCash{"Confirm cash payment", "تأكيد الدفع نقدًا"};
// An empty list has a cure outside the till, so the text names the dashboard.
inline constexpr TextPair paymentNoOtherMethods{"No other payment methods. Add them in the dashboard.",
                                                "لا توجد طرق دفع أخرى. أضِفها من لوحة التحكم."};
inline constexpr TextPair paymentOnAccount{"On account", "على الحساب"};
inline constexpr TextPair paymentCashPortion{"Cash portion", "الجزء النقدي"};
// What the cash portion leaves over: with 100 due and 40 in cash, 60 goes on the card.
inline constexpr TextPair paymentCardRemainder{"Card remainder", "الباقي على البطاقة"};
inline constexpr TextPair paymentConfirmSplit{"Confirm split payment", "تأكيد الدفع المقسوم"};
// Explains what sets this tab apart from a split: here the order stays open with a balance, while
// a split pays it off in one go.
inline constexpr TextPair paymentPartialExplanation{
    "Take an amount now and keep the table open. The balance stays due.",
    "اقبض مبلغًا الآن واترك الطاولة مفتوحة؛ يبقى الباقي مستحقًا."};
inline constexpr TextPair paymentCollectNow{"Collect now", "المقبوض الآن"};
// The amount due less what is collected now: 100 due and 30 collected leave 70 on the table.
inline constexpr TextPair paymentBalanceAfter{"Balance after this", "الباقي بعد ذلك"};
inline constexpr TextPair paymentChargePartial{"Charge partial", "تحصيل دفعة"};
inline constexpr TextPair paymentCashMethodName{"Cash", "نقدي"};

// Customer picker.
inline constexpr TextPair pickerTitle{"Pick a customer", "اختر عميلًا"};
inline constexpr TextPair pickerPhone{"Phone", "الهاتف"};
// The leading space belongs here because the number comes first: "120" + " pts".
inline constexpr TextPair pickerPoints{" pts", " نقطة"};
// The search ran and found no one, so creating a customer is the next step. pickerSearchByPhone is
// the invitation before a search.
inline constexpr TextPair pickerNoMatch{"No customer with that phone — create a new one.",
                                        "لا يوجد عميل بهذا الرقم — أنشئ حسابًا جديدًا."};
inline constexpr TextPair pickerSearchByPhone{"Search by phone number.", "ابحث برقم الهاتف."};
inline constexpr TextPair pickerName{"Name", "الاسم"};
inline constexpr TextPair pickerCreate{"Create customer", "إنشاء عميل"};
// Names both fields in one message, so it is right whether the name, the phone or both are empty.
inline constexpr TextPair pickerNameAndPhoneRequired{"Name and phone are required.", "الاسم والهاتف مطلوبان."};
// A zero count takes the other form in Arabic too.
inline constexpr PluralPair pickerOrderCount{
    {.other = "# orders", .one = "# order"},
    {.other = "# طلب", .one = "طلب", .two = "طلبان", .few = "# طلبات", .many = "# طلبًا"}};

// The tables screen when it picks a table for the cart.
inline constexpr TextPair tablesPickTitle{"Select a table first for dine-in.", "اختر طاولة أولاً للطلب المحلي."};
// Refuses an occupied table, since a new order there would mix with the one already running.
inline constexpr TextPair tablesBusy{"That table is busy — pick a free one.", "هذه الطاولة مشغولة — اختر طاولة متاحة."};

// Opening a shift.
inline constexpr TextPair openingCash{"Opening cash", "رصيد الافتتاح"};
// Explains why no opening cash is asked for: there is no drawer to count, so the amount is 0.
// cashlessCloseNote says the matching thing at the end of the shift.
inline constexpr TextPair cashlessShiftNote{"Cashless shift — opens with 0.", "وردية بدون نقدية — تُفتح برصيد صفر."};
// The Arabic speaks of "the shift", while hubOpenShift says "a shift", although the English is the
// same.
inline constexpr TextPair openShiftAction{"Open shift", "فتح الوردية"};
inline constexpr TextPair openShiftFailedTitle{"Could not open shift", "تعذّر فتح الوردية"};
inline constexpr TextPair openShiftFailedOk{"OK", "حسنًا"};
// Mentions another device because the open shift need not be visible on this till.
inline constexpr TextPair shiftAlreadyOpen{
    "You already have an open shift — close it first (it may be on another device).",
    "لديك وردية مفتوحة بالفعل. أغلقها أولًا (قد تكون على جهاز آخر)."};
// Not the user's own shift but the number of open tills in the branch stands in the way;
// posLimitTitle and its body tell of the same limit elsewhere.
inline constexpr TextPair shiftBranchFull{"This branch is at its open-POS limit.",
                                          "وصل هذا الفرع للحد الأقصى لعدد نقاط البيع المفتوحة."};
inline constexpr TextPair shiftNeedsInternet{"You need an internet connection to open a shift.",
                                             "تحتاج اتصالًا بالإنترنت لفتح وردية."};
// Trying again would not help with an expired session, unlike shiftOpenFailed, which names no
// cause and asks for another try.
inline constexpr TextPair shiftSessionExpired{"Your session expired — please sign in again.",
                                              "انتهت الجلسة. سجّل الدخول مرة أخرى."};
inline constexpr TextPair shiftOpenFailed{"Could not open the shift. Please try again.",
                                          "تعذّر فتح الوردية. حاول مرة أخرى."};

// Cash in and expenses: the sheet, its pickers and the new expense item dialog.
inline constexpr TextPair cashInTitle{"Add cash to drawer", "إضافة نقد للدرج"};
// Has the same two texts as posRecordExpense, the action on the selling screen.
inline constexpr TextPair expenseTitle{"Record expense", "تسجيل مصروف"};
inline constexpr TextPair movementAmount{"Amount", "المبلغ"};
// The bare currency sign for use beside an amount, without spaces of its own.
inline constexpr TextPair currencyShort{"EGP", "ج.م"};
inline constexpr TextPair customExpense{"Custom expense", "مصروف مخصّص"};
// Says two things at once: the expense is kept now, and the approval comes later from the
// dashboard. The cashier need not wait for it.
inline constexpr TextPair customExpenseExplanation{"Saved + sent for dashboard approval",
                                                   "يُحفظ ويُرسل طلب اعتماد للوحة التحكم"};
inline constexpr TextPair customExpenseName{"Expense name", "اسم المصروف"};
inline constexpr TextPair purchaseQuantity{"Quantity", "الكمية"};
inline constexpr TextPair movementNote{"Note (optional)", "ملاحظة (اختياري)"};
inline constexpr TextPair recordMovement{"Record", "تسجيل"};
// General wording that names no action, so it can serve more than one of the sheets that depend on
// the network.
inline constexpr TextPair actionNeedsInternet{"This action needs an internet connection.",
                                              "هذه العملية تتطلب اتصالاً بالإنترنت."};
inline constexpr TextPair noExpenseCategories{"No expense categories. Add them in the dashboard.",
                                              "لا توجد فئات مصروفات. أضِفها من لوحة التحكم."};
inline constexpr TextPair expenseCategoryHeading{"Category", "الفئة"};
// A purchase that also raises stock, so it needs an item and a quantity besides the amount. A
// plain expense changes the money alone.
inline constexpr TextPair purchaseToStock{"Purchase to stock", "شراء للمخزون"};
// After the number of a category's items.
inline constexpr TextPair expenseItemsSuffix{" items", " صنف"};
inline constexpr TextPair expenseItemHeading{"Item", "الصنف"};
inline constexpr TextPair addExpenseItem{"Add item", "إضافة صنف"};
inline constexpr TextPair noExpenseItemsYet{"No items yet", "لا توجد أصناف بعد"};
// Lower case because it is a small badge beside an item's name, marking one that was just added.
inline constexpr TextPair newExpenseItemBadge{"new", "جديد"};
inline constexpr TextPair noStockItems{"No stock items", "لا توجد أصناف مخزون"};
inline constexpr TextPair selectStockItem{"Select item", "اختر الصنف"};
inline constexpr TextPair addCashFrom{"Add cash from", "مصدر النقدية"};
// Cash with no treasury as its source. The choice is spelled out so that the missing source is
// seen as intended and not as an empty field.
inline constexpr TextPair cashFloatNoTreasury{"Cash float (no treasury)", "إيداع نقدي (بدون خزينة)"};
// After a treasury's name in the list of sources.
inline constexpr TextPair treasurySafe{"safe", "خزينة"};
// The title of the dialog that addExpenseItem leads to; the title says "expense item", since the
// dialog covers the sheet that made this clear.
inline constexpr TextPair addExpenseItemTitle{"Add expense item", "إضافة صنف مصروف"};
inline constexpr TextPair expenseItemName{"Item name", "اسم الصنف"};
inline constexpr TextPair expenseItemCode{"Code (optional)", "الكود (اختياري)"};
inline constexpr TextPair saveAction{"Save", "حفظ"};
// Shown while the answer is still to come; expenseItemExists reports a name that is already taken.
inline constexpr TextPair checkingName{"Checking…", "جارٍ التحقق…"};
inline constexpr TextPair expenseItemExists{"Item already exists", "الصنف موجود بالفعل"};
// noPermissionContactManager and permissionVerified are the two outcomes of one check, so only one
// of them fits at a time.
inline constexpr TextPair noPermissionContactManager{"No permission — contact manager", "لا توجد صلاحية — راجع المدير"};
inline constexpr TextPair permissionVerified{"Permission verified", "تم التحقق من الصلاحية"};

// Closing a shift: the prompt's dialogs, the close-shift screen, its extras sheet and the two printed
// reports (in the screen's language).
inline constexpr TextPair unpaidOrdersTitle{"Unpaid orders open", "طلبات غير مدفوعة مفتوحة"};
// After the number of open orders.
inline constexpr TextPair unpaidOrdersMessage{
    " order(s) are still open and unpaid. Settle or void them before closing — they won't appear in this "
    "shift's totals.",
    " طلب لا يزال مفتوحًا وغير مدفوع. قم بتسويته أو إلغائه قبل الإغلاق — لن يظهر في إجماليات هذه الوردية."};
// Closing goes on with unpaid orders left open. By the message above, their sums will be missing
// from this shift's totals.
inline constexpr TextPair closeAnyway{"Close anyway", "إغلاق على أي حال"};
inline constexpr TextPair activeTablesTitle{"Active tables open", "طاولات مفتوحة"};
// After the number of busy tables.
inline constexpr TextPair activeTablesMessage{
    " table(s) still have open orders. Settle them first, or keep them for the next shift?",
    " طاولة بها طلبات مفتوحة. هل تريد تسويتها أولًا أم إبقاؤها للوردية التالية؟"};
inline constexpr TextPair goToTables{"Go to tables", "الذهاب للطاولات"};
// Leaves the tables open on purpose for whoever comes next, while goToTables breaks off the
// closing to settle them first.
inline constexpr TextPair keepForNextShift{"Keep for next shift", "إبقاؤها للوردية التالية"};
inline constexpr TextPair cashlessCloseNote{"Cashless shift — closes with no count or report.",
                                            "وردية بدون نقدية — تُغلق بدون جرد أو تقرير."};
// Asks for the count by hand. The result is closeCountedCash, which is held against
// closeExpectedCash to reach a verdict.
inline constexpr TextPair countDrawerInstruction{"Count the cash in the drawer and enter the total.",
                                                 "عُدّ النقد في الدرج وأدخل الإجمالي."};
inline constexpr TextPair closeDone{"Done", "تم"};
inline constexpr TextPair closeFinish{"Finish", "إنهاء"};
inline constexpr TextPair closeOrders{"Orders", "عدد الطلبات"};
inline constexpr TextPair closeRevenue{"Revenue", "إجمالي المبيعات"};
inline constexpr TextPair closeRefunds{"Refunds", "المستردات"};
// An order this shift was paid for after another till had settled it: the money is the customer's.
inline constexpr TextPair closeRefundDue{"Paid twice — refund due", "مدفوع مرتين — يجب رد المبلغ"};
// Limited to the drawer; closeNonCashNote marks the sums that were paid in other ways and cannot
// be found there.
inline constexpr TextPair closeCashTotal{"Cash total (drawer)", "إجمالي النقد (الدرج)"};
inline constexpr TextPair closeCashIn{"Cash in", "نقد مُضاف"};
inline constexpr TextPair closeExpenses{"Expenses", "المصروفات"};
// What the drawer should hold by the records. The rows for cash in and expenses above belong to
// this sum: the first adds to the drawer, the second takes from it.
inline constexpr TextPair closeExpectedCash{"Expected cash", "الكاش المتوقع"};
inline constexpr TextPair closeCountedCash{"Counted cash", "الكاش المحسوب"};
inline constexpr TextPair closeNonCashNote{"Non-cash — not in drawer", "غير نقدي — ليس في الدرج"};
inline constexpr TextPair closeTips{"Tips", "الإكراميات"};
inline constexpr TextPair closeVisaRef{"Visa settlement #", "رقم تسوية الفيزا"};
// One of three verdicts on counted against expected cash: 480 counted for 500 expected is a
// shortage of 20, 510 is a surplus of 10, and 500 is balanced.
inline constexpr TextPair verdictShortage{"Shortage", "عجز"};
inline constexpr TextPair verdictSurplus{"Surplus (over)", "زيادة"};
inline constexpr TextPair verdictBalanced{"Balanced", "مطابق"};
inline constexpr TextPair methodCash{"Cash", "نقدي"};
inline constexpr TextPair reportNotPrintedTitle{"Report didn’t print", "لم تتم طباعة التقرير"};
// Shown before logging out because the report is still at hand then. reprintReport tries again,
// and logOutAnyway leaves without the paper.
inline constexpr TextPair reportNotPrintedMessage{"The shift-close report didn't print. Reprint it before logging out.",
                                                  "تقرير إغلاق الوردية لم يُطبع. أعد المحاولة قبل تسجيل الخروج."};
inline constexpr TextPair logOutAnyway{"Log out anyway", "خروج بدون طباعة"};
inline constexpr TextPair reprintReport{"Reprint", "إعادة الطباعة"};
// The shift's closing and the recording of its deliveries can part ways: the money was handed over
// but the cloud does not know, so a person has to pass it on.
inline constexpr TextPair deliveriesNotRecorded{"Deliveries were not recorded in the cloud — tell your manager.",
                                                "لم تُسجَّل التسليمات في السحابة — أبلغ المدير."};
inline constexpr TextPair visaRefNotSaved{"The Visa settlement number was not saved.", "لم يُحفظ رقم تسوية الفيزا."};
inline constexpr TextPair extrasDeliveries{"Deliveries", "تسليمات"};
inline constexpr TextPair extrasTitle{"Deliveries & Visa", "التسليمات ورقم الفيزا"};
// The full label for the entry field. closeVisaRef is the short row label, with the same Arabic
// text.
inline constexpr TextPair visaSettlementNumber{"Visa settlement number", "رقم تسوية الفيزا"};
inline constexpr TextPair deliverDrawerCash{"Deliver drawer cash", "تسليم نقدية الدرج"};
inline constexpr TextPair addDelivery{"Add delivery", "إضافة تسليم"};
// A delivery needs a receiver, so without a treasury or a custody there is nothing to choose and
// the dashboard has to come first.
inline constexpr TextPair noDeliveryTargets{"Create a treasury or custody in the dashboard first.",
                                            "عرّف خزينة أو عهدة من لوحة التحكم أولًا."};
// After a custody's name in the list of delivery targets (a treasury's is treasurySafe).
inline constexpr TextPair custodyWord{"custody", "عهدة"};
// Identical to posTipAmount in both languages, yet a pair of its own, so the label of one sheet
// can change without the other.
inline constexpr TextPair deliveryAmount{"Amount (EGP)", "المبلغ (ج.م)"};
inline constexpr TextPair addAction{"Add", "إضافة"};
inline constexpr TextPair reportBranch{"Branch", "الفرع"};
inline constexpr TextPair reportShiftOpened{"Shift opened", "بداية الوردية"};
inline constexpr TextPair reportShiftClosed{"Shift closed", "إغلاق الوردية"};
inline constexpr TextPair reportDeliveries{"Deliveries", "التسليمات"};
// The sum of the deliveries listed above it. What they leave behind is reportRemainingInDrawer:
// 500 in the drawer less 300 delivered gives 200.
inline constexpr TextPair reportDeliveredTotal{"Delivered total", "إجمالي التسليمات"};
inline constexpr TextPair reportRemainingInDrawer{"Remaining in drawer", "المتبقي في الدرج"};
inline constexpr TextPair shiftReportTitle{"Shift report", "تقرير الوردية"};
inline constexpr TextPair movementsReportTitle{"Cash movements", "حركة النقدية"};
inline constexpr TextPair movementsCashInHeading{"Cash in", "إيداع نقدي"};
// A single entry under movementsCashInHeading. The English is the same, but the Arabic heading
// adds "in cash" and the line drops it.
inline constexpr TextPair movementsCashInLine{"Cash in", "إيداع"};
inline constexpr TextPair movementsTotalCashIn{"Total cash in", "إجمالي الإيداع"};
// Paid out of the drawer, so these expenses lower the cash to be counted. Those under
// movementsTreasuryHeading came from elsewhere and do not.
inline constexpr TextPair movementsDrawerHeading{"Drawer expenses", "مصروفات الدرج"};
inline constexpr TextPair movementsExpenseLine{"Expense", "مصروف"};
inline constexpr TextPair movementsTotalDrawer{"Total drawer expenses", "إجمالي مصروفات الدرج"};
inline constexpr TextPair movementsTreasuryHeading{"Treasury / custody", "مصروفات الخزائن/العُهد"};
inline constexpr TextPair movementsTotalTreasury{"Total treasury/custody", "إجمالي الخزائن/العُهد"};
// Capitalised for a report line, unlike the lower-case treasurySafe and custodyWord, which follow
// a name in a list.
inline constexpr TextPair movementsTreasury{"Treasury", "خزينة"};
inline constexpr TextPair movementsCustody{"Custody", "عهدة"};
// Covers both groups: drawer expenses of 120 and treasury or custody expenses of 80 give 200.
inline constexpr TextPair movementsTotalExpenses{"Total expenses", "إجمالي المصروفات"};

// Kitchen stations and the station editor; the list's title is hubKitchenStations, its buttons cancel,
// deleteAction and save.
inline constexpr TextPair kitchenStationAdd{"Station", "محطة"};
inline constexpr TextPair kitchenStationsLoadError{"Load error", "تعذّر التحميل"};
// The "\n" is a line break inside the text and stands at the same place in both languages, so the
// view that shows it has to allow more than one line.
inline constexpr TextPair kitchenStationsEmpty{
    "No stations yet.\nAdd one (e.g. Barista, Hot Kitchen, Dessert) and choose which items route to it.",
    "لا توجد محطات بعد.\nأضف محطة (مثل: باريستا، مطبخ ساخن، حلويات) وحدّد الأصناف التي تظهر فيها."};
// Counted words of a station's summary: the same word for every count ("1 printers").
inline constexpr TextPair kitchenStationCategories{"categories", "تصنيف"};
inline constexpr TextPair kitchenStationProducts{"products", "صنف"};
// Takes the place of the category and product counts when a station has neither, so its summary is
// not empty.
inline constexpr TextPair kitchenStationNoRules{"no rules", "بدون قواعد"};
inline constexpr TextPair kitchenStationPrinters{"printers", "طابعة"};
inline constexpr TextPair kitchenStationDeleteTitle{"Delete station?", "حذف المحطة؟"};
inline constexpr TextPair kitchenStationNew{"New station", "محطة جديدة"};
inline constexpr TextPair kitchenStationEdit{"Edit station", "تعديل المحطة"};
inline constexpr TextPair kitchenStationName{"Station name", "اسم المحطة"};
inline constexpr TextPair kitchenStationNameHint{"e.g. Barista", "مثال: باريستا"};
// The Arabic names the kitchen screen in words and keeps the Latin abbreviation in brackets.
inline constexpr TextPair kitchenStationShowOnKds{"Show on KDS", "عرض على شاشة المطبخ (KDS)"};
inline constexpr TextPair kitchenStationCategoriesHeading{"Categories", "التصنيفات"};
// Single items chosen on top of whole categories; kitchenStationFootnote explains how the two
// choices work together.
inline constexpr TextPair kitchenStationProductsHeading{"Specific products", "أصناف محددة"};
inline constexpr TextPair kitchenStationModifiersHeading{"Modifiers (optional)", "إضافات (اختياري)"};
inline constexpr TextPair kitchenStationPrintersHeading{"Also print to (optional)", "الطباعة على (اختياري)"};
// Points to the screen where printers are added, which this editor cannot do. Keep the name in
// line with hubPrinterSetup.
inline constexpr TextPair kitchenStationNoPrinters{"No printers configured in Printer Setup.",
                                                   "لا توجد طابعات معرّفة في إعداد الطابعات."};
// States the routing rule: one match is enough. With the category "Coffee" and the product
// "Brownie" chosen, a latte shows by its category and the brownie by itself, even if the rest of
// its category does not.
inline constexpr TextPair kitchenStationFootnote{
    "An item appears on this station when its category — or the item itself — is selected above.",
    "الصنف يظهر في هذه المحطة إذا كان تصنيفه أو هو نفسه ضمن القواعد أعلاه."};

// The refund sheet of a paid order. "%1" stands for an amount.
inline constexpr TextPair refundOrderTitle{"Refund order", "استرداد طلب"};
// What is left after earlier refunds: 100 paid and 30 given back leave 70 as the upper limit for
// the next refund.
inline constexpr TextPair refundRemaining{"Remaining refundable", "المتاح للاسترداد"};
inline constexpr TextPair refundReturnToStock{"Return to stock", "إرجاع للمخزون"};
// Tells when to switch off refundReturnToStock: goods that cannot be sold again must not be
// counted as stock.
inline constexpr TextPair refundReturnToStockNote{"Turn off for damaged / non-resalable items",
                                                  "أوقفه لو البضاعة تالفة"};
inline constexpr TextPair refundMethod{"Refund method", "طريقة الاسترداد"};
// The money goes back the way it came, so there is no method to choose in this case.
inline constexpr TextPair refundToOriginalMethod{"Refunds to original method", "الاسترداد لنفس الطريقة"};
// The amount stands on the button itself, as in "Refund 45.00", so the cashier sees the sum before
// pressing.
inline constexpr TextPair refundAction{"Refund %1", "استرداد %1"};
inline constexpr TextPair refundReasonHint{"e.g. wrong item", "مثلاً: صنف خاطئ"};
// Short and without a full stop, unlike cartOpenShiftFirst. A refund moves the shift's money, so
// there must be a shift to book it in.
inline constexpr TextPair refundOpenShiftFirst{"Open a shift first", "افتح وردية أولاً"};
inline constexpr TextPair refundCash{"Cash", "نقدي"};

// House accounts and their settlement; the title is posHouseAccounts. "%1" stands for an amount.
inline constexpr TextPair houseAccountsEmpty{"No open accounts.", "لا توجد حسابات مفتوحة."};
// After the number of a customer's open orders.
inline constexpr TextPair houseAccountsOpenOrders{" open order(s)", " طلب مفتوح"};
inline constexpr TextPair houseAccountsSettle{"Settle", "تسوية"};
// Asks before the money is booked and names the sum in the middle of the sentence, hence a
// placeholder. Accounts are settled in cash here, as the text says.
inline constexpr TextPair houseAccountsCollect{"Collect %1 cash and settle this account?",
                                               "تحصيل %1 نقدًا وتسوية هذا الحساب؟"};
inline constexpr TextPair houseAccountsNoShift{"Open a shift before settling an account.",
                                               "افتح وردية قبل تسوية الحساب."};
inline constexpr TextPair houseAccountsSettled{"Account settled.", "تمت تسوية الحساب."};
// The orders were settled before this attempt, so the cashier is told that no money was booked. It
// must not be mixed up with houseAccountsSettled, which means that the cash was taken.
inline constexpr TextPair houseAccountsAlreadySettled{"These orders were already settled: nothing was collected.",
                                                      "تمت تسوية هذه الطلبات من قبل: لم يتم تحصيل أي مبلغ."};

}  // namespace velbay::texts
