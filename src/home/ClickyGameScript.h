// The clicky mini-game on a page of the game scene: a game costs one clicky point and pays one coin
// a tap; it runs from the first tap until a 3-step countdown of 0.8 s a step is over, and the tap
// button takes at most one tap each 0.2 s. Players with many coins buy games with rewarded videos.
#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "game/PendingVideoFlags.h"
#include "shared/DiceHub.h"

namespace hilo::game {

class DiceController;
class DiceVisibilityScript;

class ClickyGameScript : public engine::Behaviour,
                         public PendingVideoOwner,
                         public shared::TablePage {
 public:
  HILO_BEHAVIOUR(ClickyGameScript)

  void awake() override;
  void start() override;

  // Button handlers.
  void OpenClickyPageButton();
  void CloseClickyPageButton();
  void StartPlayingClickyGameButton();
  void ClickyButton();
  void ClickyGameCoinClaimButton();
  void BackFromClickyGameOkButton();
  void CloseWatchAdForStartClickyGameButton();
  void WatchAdForStartClickyGameButton();

  // Called in this order for a validated video that bought a game.
  void UserPermitedToPlayClickyGameFunction();
  void SaveNumberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAdsFunction();
  VideoFeature videoFeature() const override { return VideoFeature::ClickyGame; }
  bool& pendingVideo() override { return isWatchAdForStartClickyGameButtonClicked; }
  void rewardedVideoCompleted() override;
  // The page covers the table while it is open.
  bool coversTable() const override;

  // Scene wiring and state, in declaration order.
  DiceController* diceController = nullptr;
  DiceVisibilityScript* diceVisibilityScript = nullptr;
  // The other features that show rewarded videos, as controllers.
  engine::Ref<PendingVideoOwner> dailyCheckInScript;
  engine::Ref<PendingVideoOwner> hourlyCheckInScript;
  engine::Ref<PendingVideoOwner> videoOffers1Script;
  engine::Ref<PendingVideoOwner> videoOffers2Script;
  engine::Ref<PendingVideoOwner> bonusPageScript;
  engine::AudioClip Button_Click_Sound_1;
  engine::AudioSource* ado = nullptr;
  engine::Text* timeCountText = nullptr;
  engine::Text* clickyGameCollectableCoinText = nullptr;
  int timeLeft = 0;
  engine::GameObject* Clicky_Game_Page = nullptr;
  engine::GameObject* Time_Count_Timer = nullptr;
  engine::GameObject* Clicky_Game_Collectable_Coin_Image = nullptr;
  engine::GameObject* No_Clicky_Points_Page = nullptr;
  engine::GameObject* Showing_Ads_Page = nullptr;
  engine::GameObject* Watch_Ad_For_Start_Clicky_Game_Page = nullptr;
  engine::Button* Clicky_Button = nullptr;
  engine::Button* Start_Playing_Clicky_Game_Button = nullptr;
  engine::Button* Close_Clicky_Game_Page_Button = nullptr;
  engine::Text* Click_Count_Text = nullptr;
  bool showQuickClickyGameAds = false;                                 // configured
  int ShowQuickClickyGameAdsByUserCoinValue = 0;                       // configured
  int ShowWatchAdForStartClickyGameWhenUserHaveMoreThanThatCoins = 0;  // configured
  bool isWatchAdForStartClickyGameButtonClicked = false;               // pending-video flag
  std::uint8_t clickyButtonClicksCount = 0;  // wraps at 256, as the count it stands for does
  int coinBalance = 0;
  int userCoinValue = 0;
  int numberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAds = 0;
  int userPlayedClickyGameWithoutWtchingVideoAds = 0;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  void CheckStartPlayingClickyGame();
  void UserPermitedIsNotToPlayClickyGameFunction();
  void DecremenOnetClickyPointsVirtualCurrency();
  void IncrementCoinsVirtualCurrencyByPayingClickyGame();
  void setStartAndClose(bool on);
  engine::Task ClickyButtonFuction();
  engine::Task LoseTime();
  engine::Task WaitSometimesAndShowAds();
  engine::Task CloseClickyPageButtonFuction();

  // The coin balance of the last game's credit has arrived; a claim before it leaves the coin
  // text alone and the answer writes it when it comes.
  // Counts taps, so that only the latest tap's wait ends the button's lock.
  int tapSerial_ = 0;
  bool payoutAnswered_ = false;
  bool claimedBeforeAnswer_ = false;
};

}  // namespace hilo::game
