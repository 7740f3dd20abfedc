/*
 * Runs the home scene: start() closes the pages, loads the stored player state and launches
 * several tasks and requests whose answers fill in the rest as they arrive. Balances reach the
 * texts through the player-info answer and through balanceDelivered, and both keep userCoins
 * current for the choice between the two rating prompts. Remote settings replace configured fields
 * by name before the update and maintenance pages are decided. Both rating variants run through
 * RateSteps, each with its own TimeAway that the pause and focus events also use.
 */
#include "home/HomeSceneScript.h"

#include <algorithm>
#include <array>

#include "engine/Answer.h"
#include "engine/Runtime.h"
#include "platform/Credentials.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/BalanceChange.h"
#include "shared/Currency.h"
#include "shared/DiceHub.h"
#include "shared/RatingSteps.h"
#include "shared/StoreKeys.h"
#include "shared/Texts.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {

// Counts how often the privacy policy was accepted; a stored 0 opens the page. Changing this text
// makes players who already accepted see the page again.
constexpr const char* kPrivacyPolicyCountKey = "PrivacyPolicyPageCountKey";

// Remote settings of the title that drive configured fields of this controller, by field name.
constexpr std::array<const char*, 4> kRemoteFields = {
    "LatestVersion", "ServerMaintenance", "VantoroPrivacyPolicyLink", "SupportEmailAddress"};

using currency::balanceOf;
using shared::setShown;
using shared::setText;

}  // namespace

// Matches single balances, not a threshold: 30 opens a prompt, 31 does not. The caller adds
// ShowRatingsPage as one more matching balance.
bool HomeSceneScript::isRatingTrigger(int balance) {
  static constexpr std::array<int, 13> kTriggers = {10, 15, 20, 25, 30, 35, 40,
                                                    45, 50, 55, 60, 70, 80};
  return std::find(kTriggers.begin(), kTriggers.end(), balance) != kTriggers.end();
}

std::string HomeSceneScript::contactMailBody(const std::string& playerId) {
  return shared::text("home.contactMail", {{"id", playerId}});
}

// These lookups replace whatever the scene wiring put into the two fields. Either may find
// nothing, so both are tested before use.
void HomeSceneScript::awake() {
  diceController = scene().findObjectOfType<shared::StatisticsOwner>();
  audioSource = object().get<engine::AudioSource>();
}

// subscribed_ keeps subscribe and unsubscribe in pairs, so a repeated enable does not register
// this listener twice.
void HomeSceneScript::onEnable() {
  if (!subscribed_) {
    engine().services().ads.subscribe(*this);
    subscribed_ = true;
  }
}

// Clearing the flag lets the next enable subscribe again.
void HomeSceneScript::onDisable() {
  if (subscribed_) {
    engine().services().ads.unsubscribe(*this);
    subscribed_ = false;
  }
}

void HomeSceneScript::start() {
  auto services = engine().services();
  auto& store = services.store;
  startTask("ShowHomeSceneLoadingPageOnStart", ShowHomeSceneLoadingPageOnStart());
  // The game scene and the earn-more-coins page learn the package id from the store.
  store.setText(keys::kAppPackageId, VantoroAppPackageId);
  // The update button and the rating steps take the package id from this field; its own value is
  // the fallback if the key has none.
  VantoroAppPackageId = store.getText(keys::kAppPackageId, VantoroAppPackageId);
  // Must come before ShowPrivacyPolicyPage(), or the loop would close the consent page again. The
  // loading page is left out because its own task shows and hides it.
  for (auto* page : {Rate_This_App_Page, Incentivize_Rate_This_App_Page,
                     Failed_To_Get_Incentivize_Rating_Coins_Page, Update_Now_Page,
                     Privacy_Policy_Page, Logout_Page, Server_Maintenance_Page})
    setShown(page, false);
  // The player id and the acceptance count have to be loaded before the calls below, which read
  // them for the info request and the consent page.
  getPlayfabId = store.getText(keys::kPlayerId);
  showPrivacyPolicyPageCount = store.getInt(kPrivacyPolicyCountKey);
  ShowPrivacyPolicyPage();
  startTask("ShowRateThisAppPage", ShowRateThisAppPage());
  RetrieveUserInfoFromPlayfabDatabase();
  services.ads.showBanner();
  InitialiseAdService();
  if (diceController) diceController->LoadGameData();
  // The update check and the maintenance test wait for the title's remote settings.
  startTask("ApplyRemoteSettings", ApplyRemoteSettings());
}

// Holds the loading page for at most 4.5 s on the scene's start. OnAdConfigLoaded may hide it
// sooner, and hiding it again here then changes nothing.
engine::Task HomeSceneScript::ShowHomeSceneLoadingPageOnStart() {
  setShown(Home_Scene_Loading_Page, true);
  co_await engine::seconds(4.5);
  setShown(Home_Scene_Loading_Page, false);
}

// Waits for the backend's answer, then runs both checks whether it succeeded or failed, so a
// failed request still gets them with the configured values.
engine::Task HomeSceneScript::ApplyRemoteSettings() {
  auto settings = co_await engine::answerOf<platform::TitleSettings>([&](auto ok, auto fail) {
    engine().services().backend.getTitleSettings(lifetime(), ok, fail);
  });
  if (settings.ok()) {
    for (const char* name : kRemoteFields) {
      auto it = settings.value->find(name);
      if (it == settings.value->end()) continue;
      // The name is looked up among the fields registered in describe(). A name not registered
      // there is skipped without a log line, while a value the field refuses is logged and the
      // loop goes on.
      const auto* field = fields().field(name);
      if (field && !field->set(it->second))
        engine().services().log.warning(std::string("remote setting ") + name +
                                        " does not fit: " + it->second);
    }
  } else {
    // The configured values stand.
    shared::logFailure(*this, "getTitleSettings", settings.error);
  }
  // The order matters: CheckUpdate may open the update page and MaintenanceTest closes it again.
  // The other way round, both pages could be open at once.
  CheckUpdate();
  MaintenanceTest();
}

// Only ever opens the notice; with the setting off it leaves both pages as they are.
void HomeSceneScript::MaintenanceTest() {
  if (!ServerMaintenance) return;
  setShown(Update_Now_Page, false);
  setShown(Server_Maintenance_Page, true);
}

void HomeSceneScript::ShowPrivacyPolicyPage() {
  if (showPrivacyPolicyPageCount == 0) setShown(Privacy_Policy_Page, true);
}

// Sends the request and returns at once; texts and userCoins change only when the answer comes.
// The title id is set first because the request is made against that title. It runs at start and
// again after rating credits, and a failure leaves the shown balances untouched.
void HomeSceneScript::RetrieveUserInfoFromPlayfabDatabase() {
  auto& backend = engine().services().backend;
  backend.setTitleId(titleId);
  backend.getPlayerInfo(
      lifetime(), getPlayfabId,
      [this](const platform::PlayerInfo& info) {
        engine().services().log.info("Get Player Combined Info Request Success");
        userCoins = balanceOf(info.currencies, currency::kCoins);
        const int stamina = balanceOf(info.currencies, currency::kStamina);
        const int clicky = balanceOf(info.currencies, currency::kClickyPoints);
        setText(nameTextValue, info.playerId);
        setText(coinsTextValue, std::to_string(userCoins));
        setText(staminasTextValue, std::to_string(stamina));
        setText(clickyPointsTextValue, std::to_string(clicky));
      },
      [this](const platform::BackendError& e) {
        auto& log = engine().services().log;
        log.warning("Get Player Combined Info Request Failed");
        log.info(e.code);
      });
}

// Updates the one balance that changed without a new player-info request. Only coins are also kept
// as a number, since the rating prompt compares them; a code other than these three, such as
// rating points, changes nothing.
void HomeSceneScript::balanceDelivered(std::string_view code, int balance) {
  if (code == currency::kCoins) {
    userCoins = balance;
    setText(coinsTextValue, std::to_string(balance));
  }
  if (code == currency::kStamina) setText(staminasTextValue, std::to_string(balance));
  if (code == currency::kClickyPoints) setText(clickyPointsTextValue, std::to_string(balance));
}

// The page follows the comparison both ways, so a second call can also close it. With app version
// 1.2 and LatestVersion 1.2.0 the texts differ and the page opens; with 1.2 on both sides it
// closes.
void HomeSceneScript::CheckUpdate() {
  auto services = engine().services();
  // Exact text: any difference, an older or empty published version included, asks for it.
  const bool differ = services.device.appVersion() != LatestVersion;
  services.log.info(LatestVersion);
  services.log.info(LatestVersion + " Latest Verion");
  services.log.info(differ ? "show update page" : "Dont Show update page");
  setShown(Update_Now_Page, differ);
}

void HomeSceneScript::InitialiseAdService() {
  auto& ads = engine().services().ads;
  ads.initialiseAds();
  // Subject to the GDPR with no consent given: no personalised ads; the age is not known.
  ads.initialiseAdsWithConsent(platform::AdConsent{true, false, platform::AgeRestriction::Unknown});
}

// Ends the loading page early: if the configuration arrives after 2 s, the page goes then and not
// at 4.5 s.
void HomeSceneScript::OnAdConfigLoaded() {
  setShown(Home_Scene_Loading_Page, false);
}

void HomeSceneScript::OnAdConfigFailToLoad() {
  InitialiseAdService();
}

// ---- buttons ----

void HomeSceneScript::GoToGameSceneButton() {
  engine().loadScene("GameScene");
}
void HomeSceneScript::GoToHelpSceneButton() {
  engine().loadScene("HelpScene");
}
void HomeSceneScript::GoToPayoutSceneButton() {
  engine().loadScene("PayoutScene");
}
void HomeSceneScript::OpenRatingsPageStarButton() {
  setShown(Rate_This_App_Page, true);
}

// The player id in the body is the one start() read from the store, and the address may have been
// replaced by the remote setting.
void HomeSceneScript::ContactUsButton() {
  engine().services().device.composeMail(SupportEmailAddress, "", contactMailBody(getPlayfabId));
}

void HomeSceneScript::ViewPrivacyPolicyButton() {
  engine().services().device.openUrl(VantoroPrivacyPolicyLink);
}

// Storing the raised count is what keeps the page closed later: 0 becomes 1, and the next start
// reads 1 and does not open it.
void HomeSceneScript::AcceptPrivacyPolicyPageButton() {
  setShown(Privacy_Policy_Page, false);
  ++showPrivacyPolicyPageCount;
  engine().services().store.setInt(kPrivacyPolicyCountKey, showPrivacyPolicyPageCount);
}

void HomeSceneScript::DeclinePrivacyPolicyPageButton() {
  // Nothing is stored, so the page comes back at the next start.
  engine().quit();
}

// The update page stays open, so it is still there when the player returns from the store.
void HomeSceneScript::UpdateButton() {
  engine().services().device.openStore(VantoroAppPackageId);
}

void HomeSceneScript::ExitFromGameDueToServerMaintenanceButton() {
  engine().quit();
}

void HomeSceneScript::LogoutButton() {
  setShown(Logout_Page, true);
}

// Clears the saved e-mail, login password and player id before the authentication scene loads. A
// password that cannot be removed is logged and does not stop the logout. The acceptance count
// stays in the store.
void HomeSceneScript::ProceedUserLogoutButton() {
  auto services = engine().services();
  services.store.setText(keys::kUserEmail, "");
  if (!services.credentials.remove(platform::kLoginPasswordSecret))
    services.log.warning("the saved login password could not be removed");
  services.store.setText(keys::kPlayerId, "");
  engine().loadScene("AuthenticationScene");
}

void HomeSceneScript::CancelUserLogoutButton() {
  setShown(Logout_Page, false);
}

// ---- rating prompts ----

engine::Task HomeSceneScript::ShowRateThisAppPage() {
  // The one-frame wait lets start() finish, so the player-info request goes out before this
  // change. Its answer may still come later than this one.
  co_await engine::nextFrame();
  // Each visit adds one rating point, and the new balance in the answer decides whether a prompt
  // opens.
  shared::changeBalance(
      *this, currency::kRatingPoints, 1, [this](const platform::CurrencyResult& r) {
        if (r.balance != ShowRatingsPage && !isRatingTrigger(r.balance)) return;
        // userCoins is what the latest player-info answer gave, 0 before the first.
        const bool incentivised =
            IncentivizeRating &&
            userCoins >= Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins;
        // Exactly one of the two pages ends up open. A coin balance equal to the threshold already
        // counts: with a threshold of 500, 500 coins give the incentivised page and 499 the plain
        // one.
        setShown(Incentivize_Rate_This_App_Page, incentivised);
        setShown(Rate_This_App_Page, !incentivised);
      });
}

// Taking four points off makes the prompt return on the fourth visit after: shown at 20, the
// balance drops to 16, and visits give 17, 18, 19 and 20 again. The fixed triggers are at least 5
// apart, so none is met on the way.
void HomeSceneScript::LaterButton() {
  setShown(Rate_This_App_Page, false);
  DecrementFourRatingsPointsVirtualCurrency();
}

// Costs the same four points as the plain page's button, so both variants come back after the same
// number of visits.
void HomeSceneScript::IncentivizeRatingLaterButton() {
  setShown(Incentivize_Rate_This_App_Page, false);
  DecrementFourRatingsPointsVirtualCurrency();
}

// The flag marks this rating as pending and is bound by reference into normalRatingAway_, so it is
// set before the task starts and the app can leave for the store.
void HomeSceneScript::RateButton() {
  CheckNormalRatingGoToPlayStoreButtonIsClicked = true;
  startTask("NormalRatingSendToPlayStoreWait", NormalRatingSendToPlayStoreWait());
}

void HomeSceneScript::IncentivizeRatingRateButton() {
  CheckIncentivizeRatingGoToPlayStoreButtonIsClicked = true;
  startTask("IncentivizeRatingSendToPlayStoreWait", IncentivizeRatingSendToPlayStoreWait());
}

void HomeSceneScript::CloseFailedToGetIncentivizedRatingCoinsImageButtonOK() {
  setShown(Failed_To_Get_Incentivize_Rating_Coins_Page, false);
}

engine::Task HomeSceneScript::NormalRatingSendToPlayStoreWait() {
  return RateSteps(false);
}

engine::Task HomeSceneScript::IncentivizeRatingSendToPlayStoreWait() {
  return RateSteps(true);
}

// Builds the prompt for one variant and passes it to the shared steps with that variant's own
// TimeAway, so the two never mix their time away. The failure notice is given for both, while the
// page and the coin credit depend on the variant.
engine::Task HomeSceneScript::RateSteps(bool incentivised) {
  shared::RatePrompt prompt{
      .cover = Home_Scene_Loading_Page,
      .page = incentivised ? Incentivize_Rate_This_App_Page : Rate_This_App_Page,
      .failedNotice = Failed_To_Get_Incentivize_Rating_Coins_Page,
      .packageId = VantoroAppPackageId,
      .incentivised = incentivised,
      .counted =
          [this, incentivised] {
            // Rating points are credited in both variants, coins only in the incentivised one. The
            // coin change refreshes the balances once more in its own answer, because this refresh
            // may be answered before the coins are booked.
            IncrementHundredRatingPointsVirtualCurrency();
            if (incentivised) IncrementFiftyCoinVirtualCurrency();
            RetrieveUserInfoFromPlayfabDatabase();
          },
      .plainNotCounted = {},  // the plain page simply stays
  };
  return shared::rateSteps(*this, incentivised ? incentivizedRatingAway_ : normalRatingAway_,
                           std::move(prompt));
}

// Only the move to the background counts here; the return is taken from onApplicationFocus. Both
// trackers are passed because either rating may be the pending one.
void HomeSceneScript::onApplicationPause(bool paused) {
  if (paused) shared::ratingPaused(*this, normalRatingAway_, incentivizedRatingAway_);
}

void HomeSceneScript::onApplicationFocus(bool focused) {
  if (focused) shared::ratingFocused(*this, normalRatingAway_, incentivizedRatingAway_);
}

// Lifts the balance past the last fixed trigger: 20 becomes 120, and the next visit's 121 matches
// none of them.
void HomeSceneScript::IncrementHundredRatingPointsVirtualCurrency() {
  shared::changeBalance(*this, currency::kRatingPoints, 100);
}

// Toast, refresh and sound wait for the answer to the change, so the player is not told of coins
// before they are credited.
void HomeSceneScript::IncrementFiftyCoinVirtualCurrency() {
  shared::changeBalance(*this, currency::kCoins, 50, [this](const platform::CurrencyResult&) {
    engine().services().device.toast(shared::text("toast.ratingCredited"));
    RetrieveUserInfoFromPlayfabDatabase();
    if (audioSource) audioSource->playOneShot(Coin_Win_Sound);
  });
}

// No answer is handled because the scene shows no rating points; the next visit's change returns
// the new balance.
void HomeSceneScript::DecrementFourRatingsPointsVirtualCurrency() {
  shared::changeBalance(*this, currency::kRatingPoints, -4);
}

// The names in kRemoteFields must stay registered here, or ApplyRemoteSettings no longer finds
// their fields. The two last-minimize times are not registered.
void HomeSceneScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, nameTextValue);
  HILO_FIELD(f, coinsTextValue);
  HILO_FIELD(f, staminasTextValue);
  HILO_FIELD(f, clickyPointsTextValue);
  HILO_FIELD(f, diceController);
  HILO_FIELD(f, Rate_This_App_Page);
  HILO_FIELD(f, Incentivize_Rate_This_App_Page);
  HILO_FIELD(f, Failed_To_Get_Incentivize_Rating_Coins_Page);
  HILO_FIELD(f, Update_Now_Page);
  HILO_FIELD(f, Privacy_Policy_Page);
  HILO_FIELD(f, Logout_Page);
  HILO_FIELD(f, Server_Maintenance_Page);
  HILO_FIELD(f, Home_Scene_Loading_Page);
  HILO_FIELD(f, VantoroAppPackageId);
  HILO_FIELD(f, VantoroPrivacyPolicyLink);
  HILO_FIELD(f, LatestVersion);
  HILO_FIELD(f, getPlayfabId);
  HILO_FIELD(f, showPrivacyPolicyPageCount);
  HILO_FIELD(f, userCoins);
  HILO_FIELD(f, IncentivizeRating);
  HILO_FIELD(f, ShowRatingsPage);
  HILO_FIELD(f, CheckNormalRatingGoToPlayStoreButtonIsClicked);
  HILO_FIELD(f, CheckIncentivizeRatingGoToPlayStoreButtonIsClicked);
  HILO_FIELD(f, incentivizedRatingMinimizedSeconds);
  HILO_FIELD(f, normalRatingMinimizedSeconds);
  HILO_FIELD(f, audioSource);
  HILO_FIELD(f, Coin_Win_Sound);
  HILO_FIELD(f, Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins);
  HILO_FIELD(f, SupportEmailAddress);
  HILO_FIELD(f, ServerMaintenance);
  HILO_FIELD(f, titleId);
  HILO_HANDLER(f, GoToGameSceneButton);
  HILO_HANDLER(f, GoToHelpSceneButton);
  HILO_HANDLER(f, GoToPayoutSceneButton);
  HILO_HANDLER(f, OpenRatingsPageStarButton);
  HILO_HANDLER(f, ContactUsButton);
  HILO_HANDLER(f, ViewPrivacyPolicyButton);
  HILO_HANDLER(f, AcceptPrivacyPolicyPageButton);
  HILO_HANDLER(f, DeclinePrivacyPolicyPageButton);
  HILO_HANDLER(f, UpdateButton);
  HILO_HANDLER(f, ExitFromGameDueToServerMaintenanceButton);
  HILO_HANDLER(f, LogoutButton);
  HILO_HANDLER(f, ProceedUserLogoutButton);
  HILO_HANDLER(f, CancelUserLogoutButton);
  HILO_HANDLER(f, LaterButton);
  HILO_HANDLER(f, IncentivizeRatingLaterButton);
  HILO_HANDLER(f, RateButton);
  HILO_HANDLER(f, IncentivizeRatingRateButton);
  HILO_HANDLER(f, CloseFailedToGetIncentivizedRatingCoinsImageButtonOK);
  // From here on the handlers are operations and ad events that the class also calls itself or
  // receives as a listener, so they must stand being run more than once.
  HILO_HANDLER(f, ShowPrivacyPolicyPage);
  HILO_HANDLER(f, RetrieveUserInfoFromPlayfabDatabase);
  HILO_HANDLER(f, CheckUpdate);
  HILO_HANDLER(f, InitialiseAdService);
  HILO_HANDLER(f, OnAdConfigLoaded);
  HILO_HANDLER(f, OnAdConfigFailToLoad);
}

}  // namespace hilo::game
