/*
 * Runs an install offer from the check that opens it to its payout. On start it restores the saved
 * clicks and confirmations, hides the offer, and starts two timed tasks: the first decides whether
 * the offer is open and which apps count, the second marks the apps already confirmed. Pressing an
 * app's button opens its link and, after the return, settles whether the app is installed. The
 * claim pays once the persisted number of confirmed apps equals the number offered in this visit.
 * The steps reach each app's fields through the rows of one table.
 */
#include "home/TrevloOffersScript.h"

#include "engine/Runtime.h"
#include "game/DiceController.h"
#include "home/PartnerOffer.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/Currency.h"
#include "shared/Widgets.h"
#include "startup/IpAddressLocater.h"

namespace hilo::game {

namespace {

using shared::setInteractable;
using shared::setShown;
using shared::setText;

// Stored beside the per-app flags rather than summed from them, so the two must change together:
// AppButtonFunction moves the total by one just when a flag flips.
constexpr const char* kInstalledTotalKey = "NumberOfAppSuccessfullyInstalledKey";

}  // namespace

// Each call builds the rows anew, but they hold references, so writing through a row, or a copy of
// one, changes this object's own field. The row order is the index startInstall and describe rely
// on. Values are matched to App by position, and the click and installed entries have the same
// types, so swapping them would still compile.
std::array<TrevloOffersScript::App, 4> TrevloOffersScript::apps() {
  return {{
      {"AppOneButtonFunction", appOnePackageId, appOnePromotionLink, App_One_Button,
       App_One_Not_Available_Image, App_One_Done_Image, appOneButtonClickCount,
       "AppOneButtonClickCountKey", appOneIsSuccessfullyInstalled,
       "AppOneIsSuccessfullyInstalledKey"},
      {"AppTwoButtonFunction", appTwoPackageId, appTwoPromotionLink, App_Two_Button,
       App_Two_Not_Available_Image, App_Two_Done_Image, appTwoButtonClickCount,
       "AppTwoButtonClickCountKey", appTwoIsSuccessfullyInstalled,
       "AppTwoIsSuccessfullyInstalledKey"},
      {"AppThreeButtonFunction", appThreePackageId, appThreePromotionLink, App_Three_Button,
       App_Three_Not_Available_Image, App_Three_Done_Image, appThreeButtonClickCount,
       "AppThreeButtonClickCountKey", appThreeIsSuccessfullyInstalled,
       "AppThreeIsSuccessfullyInstalledKey"},
      {"AppFourButtonFunction", appFourPackageId, appFourPromotionLink, App_Four_Button,
       App_Four_Not_Available_Image, App_Four_Done_Image, appFourButtonClickCount,
       "AppFourButtonClickCountKey", appFourIsSuccessfullyInstalled,
       "AppFourIsSuccessfullyInstalledKey"},
  }};
}

void TrevloOffersScript::awake() {
  // Either lookup may find nothing; partnerOfferOpen then keeps the offer closed.
  ipAddressLocater = scene().findObjectOfType<IpAddressLocater>();
  diceController = scene().findObjectOfType<DiceController>();
}

void TrevloOffersScript::start() {
  auto& store = engine().services().store;
  for (auto& app : apps()) {
    app.clickCount = store.getInt(app.clickCountKey);
    app.installed = store.getInt(app.installedKey);
  }
  numberOfAppSuccessfullyInstalled = store.getInt(kInstalledTotalKey);
  for (auto* page :
       {Trevlo_Offer_Page, Open_Trevlo_Offers_Page_Button, Offer_Cancel_Page, Please_Wait_Page,
        Failed_To_Complete_Trevlo_Bonus_Steps_Page, Install_Offers_Unavailable_Text})
    setShown(page, false);
  // Both tasks wait before touching the widgets, so the resets below come first. The waits are
  // ordered too: validation at 3.6 s switches on the button of an app confirmed earlier, and the
  // second task at 4.2 s switches it off again.
  startTask("CheckTrevloOffersButton", CheckTrevloOffersButton());
  startTask("CheckAppsAreSuccessfullyInstalledOnStart", CheckAppsAreSuccessfullyInstalledOnStart());
  for (auto& app : apps()) {
    setInteractable(app.button, false);
    setShown(app.notAvailableImage, false);
    setShown(app.doneImage, false);
  }
}

engine::Task TrevloOffersScript::CheckTrevloOffersButton() {
  // Gives the country lookup and the balance read time to answer. The check is made once, so an
  // answer arriving later does not open the offer in this visit.
  co_await engine::seconds(3.6);
  bool anyLink = false;
  // The text "null" marks an app without a link; with four such apps there is nothing to offer.
  for (auto& app : apps()) anyLink = anyLink || app.promotionLink != "null";
  // The count is read here, before partnerOfferOpen can test the pointer, so it needs its own null
  // check.
  const bool open =
      partnerOfferOpen(ipAddressLocater, diceController,
                       diceController ? diceController->trevloOffersCompletedCount : 0) &&
      anyLink;
  // Judged by the installed apps: where they cannot be seen, the offer is not made, and the
  // player is told why in its place.
  const bool known = engine().services().device.knowsInstalledApps();
  const bool offered = open && known;
  setShown(Open_Trevlo_Offers_Page_Button, offered);
  // Appears just when the installed apps are the one obstacle, so it and the open button are not
  // shown together.
  setShown(Install_Offers_Unavailable_Text, open && !known);
  if (offered) CheckTrevloAppValidation();
}

// Adds to the reward and the required count without resetting them, so it must run once per visit.
// With three apps offered they end at 150 and 3, and the texts read "+150".
void TrevloOffersScript::CheckTrevloAppValidation() {
  auto& device = engine().services().device;
  for (auto& app : apps()) {
    // An app the player had before ever touching the offer earns nothing.
    const bool hadItBefore = device.isInstalled(app.packageId) && app.clickCount == 0;
    // An app confirmed on an earlier visit has a click count of at least 1, so it stays offered
    // and is counted again here, matching the persisted total that already includes it.
    const bool offered = app.promotionLink != "null" && !hadItBefore;
    setInteractable(app.button, offered);
    setShown(app.notAvailableImage, !offered);
    if (!offered) continue;
    trevloCoinsRewardValue += kCoinsPerApp;
    ++numberOfAppRequiredToInstall;
  }
  const std::string reward = "+" + std::to_string(trevloCoinsRewardValue);
  setText(trevloCoinsRewardValueText1, reward);
  setText(trevloCoinsRewardValueText2, reward);
  setText(trevloCoinsRewardValueText3, reward);
}

engine::Task TrevloOffersScript::CheckAppsAreSuccessfullyInstalledOnStart() {
  co_await engine::seconds(4.2);
  for (auto& app : apps()) {
    if (app.installed != 1) continue;
    setInteractable(app.button, false);
    setShown(app.doneImage, true);
  }
}

void TrevloOffersScript::startInstall(int index) {
  startTask(apps()[static_cast<std::size_t>(index)].task, AppButtonFunction(index));
}
void TrevloOffersScript::AppOneButton() {
  startInstall(0);
}
void TrevloOffersScript::AppTwoButton() {
  startInstall(1);
}
void TrevloOffersScript::AppThreeButton() {
  startInstall(2);
}
void TrevloOffersScript::AppFourButton() {
  startInstall(3);
}

engine::Task TrevloOffersScript::AppButtonFunction(int index) {
  // The copied row still refers to the fields, so it stays usable across the wait after the
  // temporary table is gone.
  App app = apps()[static_cast<std::size_t>(index)];
  setShown(Please_Wait_Page, true);
  // Stays off during the wait, so a second press cannot start another confirmation of the same
  // app. It comes back on if the app is not found.
  setInteractable(app.button, false);
  // Saved before the link opens: should the game be closed while the player is away, the next
  // visit sees a click and does not take the new app for one owned beforehand.
  saveInt(app.clickCountKey, ++app.clickCount);
  engine().services().device.openUrl(app.promotionLink);
  // Game time stands still while the link is in front, so this ends 5 s after the return.
  co_await engine::seconds(5);
  if (engine().services().device.isInstalled(app.packageId) && app.clickCount > 0) {
    // One app counts once, however often its confirmation runs.
    if (app.installed != 1) saveInt(kInstalledTotalKey, ++numberOfAppSuccessfullyInstalled);
    app.installed = 1;
    saveInt(app.installedKey, 1);
    setShown(app.doneImage, true);
  } else {
    setShown(Failed_To_Complete_Trevlo_Bonus_Steps_Page, true);
    setInteractable(app.button, true);
    // A confirmation taken back no longer counts towards the claim.
    if (app.installed == 1) saveInt(kInstalledTotalKey, --numberOfAppSuccessfullyInstalled);
    app.installed = 0;
    saveInt(app.installedKey, 0);
  }
  setShown(Please_Wait_Page, false);
}

void TrevloOffersScript::ClaimTrevloCoinRewardButton() {
  // With two apps offered and one confirmed, 2 differs from 1: the failure page shows and nothing
  // is paid.
  if (numberOfAppRequiredToInstall != numberOfAppSuccessfullyInstalled) {
    setShown(Failed_To_Complete_Trevlo_Bonus_Steps_Page, true);
    return;
  }
  // The way into the offer is hidden before the credit is requested, not in its reply, so the
  // offer cannot be reopened while the balance change is pending.
  for (auto* page : {Trevlo_Offer_Page, Open_Trevlo_Offers_Page_Button, Offer_Cancel_Page,
                     Please_Wait_Page, Failed_To_Complete_Trevlo_Bonus_Steps_Page})
    setShown(page, false);
  payPartnerOffer(*this, diceController, trevloCoinsRewardValue, currency::kInstallOffers);
}

// Writes the store alone; callers update the matching field themselves, often in the same
// expression with ++ or --.
void TrevloOffersScript::saveInt(const char* key, int value) {
  engine().services().store.setInt(key, value);
}

void TrevloOffersScript::OpenTrevloOffersPageButton() {
  setShown(Trevlo_Offer_Page, true);
}
void TrevloOffersScript::OpenCancelPageButton() {
  setShown(Offer_Cancel_Page, true);
}
void TrevloOffersScript::HideCancelPageButton() {
  setShown(Offer_Cancel_Page, false);
}
void TrevloOffersScript::CloseTrevloOfferPageButton() {
  setShown(Trevlo_Offer_Page, false);
  // The cancel prompt goes too, or it would still be showing after the offer page closed.
  setShown(Offer_Cancel_Page, false);
}
void TrevloOffersScript::OpenTrevloAppListPageButton() {
  setShown(Go_To_Trevlo_App_List_Page_Button, true);
}
void TrevloOffersScript::CloseTrevloAppListPageButton() {
  setShown(Go_To_Trevlo_App_List_Page_Button, false);
}
void TrevloOffersScript::HideFailedToCompleteTrevloBonusStepsButton() {
  setShown(Failed_To_Complete_Trevlo_Bonus_Steps_Page, false);
}

void TrevloOffersScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, ipAddressLocater);
  HILO_FIELD(f, diceController);
  HILO_FIELD(f, Open_Trevlo_Offers_Page_Button);
  HILO_FIELD(f, Trevlo_Offer_Page);
  HILO_FIELD(f, Offer_Cancel_Page);
  HILO_FIELD(f, Go_To_Trevlo_App_List_Page_Button);
  HILO_FIELD(f, Please_Wait_Page);
  HILO_FIELD(f, Failed_To_Complete_Trevlo_Bonus_Steps_Page);
  HILO_FIELD(f, Install_Offers_Unavailable_Text);
  // Must stay in step with the rows of apps(): row 0 with "One" yields "appOnePackageId", the
  // member's own name.
  const char* words[] = {"One", "Two", "Three", "Four"};
  auto list = apps();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string w = words[i];
    f.add("app" + w + "PackageId", list[i].packageId);
    f.add("app" + w + "PromotionLink", list[i].promotionLink);
  }
  // One loop per kind of field, rather than one per app, keeps the registration in the header's
  // declaration order.
  for (std::size_t i = 0; i < list.size(); ++i)
    f.add("App_" + std::string(words[i]) + "_Button", list[i].button);
  for (std::size_t i = 0; i < list.size(); ++i)
    f.add("App_" + std::string(words[i]) + "_Not_Available_Image", list[i].notAvailableImage);
  for (std::size_t i = 0; i < list.size(); ++i)
    f.add("App_" + std::string(words[i]) + "_Done_Image", list[i].doneImage);
  HILO_FIELD(f, trevloCoinsRewardValueText1);
  HILO_FIELD(f, trevloCoinsRewardValueText2);
  HILO_FIELD(f, trevloCoinsRewardValueText3);
  HILO_FIELD(f, trevloCoinsRewardValue);
  HILO_FIELD(f, numberOfAppRequiredToInstall);
  HILO_FIELD(f, numberOfAppSuccessfullyInstalled);
  for (std::size_t i = 0; i < list.size(); ++i)
    f.add("app" + std::string(words[i]) + "ButtonClickCount", list[i].clickCount);
  for (std::size_t i = 0; i < list.size(); ++i)
    f.add("app" + std::string(words[i]) + "IsSuccessfullyInstalled", list[i].installed);
  HILO_HANDLER(f, OpenTrevloOffersPageButton);
  HILO_HANDLER(f, OpenCancelPageButton);
  HILO_HANDLER(f, HideCancelPageButton);
  HILO_HANDLER(f, CloseTrevloOfferPageButton);
  HILO_HANDLER(f, OpenTrevloAppListPageButton);
  HILO_HANDLER(f, CloseTrevloAppListPageButton);
  HILO_HANDLER(f, AppOneButton);
  HILO_HANDLER(f, AppTwoButton);
  HILO_HANDLER(f, AppThreeButton);
  HILO_HANDLER(f, AppFourButton);
  HILO_HANDLER(f, ClaimTrevloCoinRewardButton);
  HILO_HANDLER(f, HideFailedToCompleteTrevloBonusStepsButton);
}

}  // namespace hilo::game
