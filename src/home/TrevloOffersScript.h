// The install offer of the game scene: for players in the United States who have not completed
// it, 50 coins for every partner app offered in this visit, paid once each offered app has been
// installed through the offer. The device's installed packages confirm each app when the player
// comes back from its promotion link; apps installed before the offer was ever used are not
// offered. Completion is the "SO" balance; clicks and confirmations persist in the store.
#pragma once

#include <array>
#include <string>

#include "engine/Behaviour.h"

namespace hilo::game {

class DiceController;
class IpAddressLocater;

class TrevloOffersScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(TrevloOffersScript)

  void awake() override;
  void start() override;

  // Button handlers.
  void OpenTrevloOffersPageButton();
  void OpenCancelPageButton();
  void HideCancelPageButton();
  void CloseTrevloOfferPageButton();
  void OpenTrevloAppListPageButton();
  void CloseTrevloAppListPageButton();
  void AppOneButton();
  void AppTwoButton();
  void AppThreeButton();
  void AppFourButton();
  void ClaimTrevloCoinRewardButton();
  void HideFailedToCompleteTrevloBonusStepsButton();

  void CheckTrevloAppValidation();

  // Fields, in declaration order.
  IpAddressLocater* ipAddressLocater = nullptr;
  DiceController* diceController = nullptr;
  engine::GameObject* Open_Trevlo_Offers_Page_Button = nullptr;
  engine::GameObject* Trevlo_Offer_Page = nullptr;
  engine::GameObject* Offer_Cancel_Page = nullptr;
  engine::GameObject* Go_To_Trevlo_App_List_Page_Button = nullptr;
  engine::GameObject* Please_Wait_Page = nullptr;
  engine::GameObject* Failed_To_Complete_Trevlo_Bonus_Steps_Page = nullptr;
  engine::GameObject* Install_Offers_Unavailable_Text = nullptr;  // where apps cannot be seen
  std::string appOnePackageId, appOnePromotionLink;  // configured; "null" link: not offered
  std::string appTwoPackageId, appTwoPromotionLink;
  std::string appThreePackageId, appThreePromotionLink;
  std::string appFourPackageId, appFourPromotionLink;
  engine::Button* App_One_Button = nullptr;
  engine::Button* App_Two_Button = nullptr;
  engine::Button* App_Three_Button = nullptr;
  engine::Button* App_Four_Button = nullptr;
  engine::GameObject* App_One_Not_Available_Image = nullptr;
  engine::GameObject* App_Two_Not_Available_Image = nullptr;
  engine::GameObject* App_Three_Not_Available_Image = nullptr;
  engine::GameObject* App_Four_Not_Available_Image = nullptr;
  engine::GameObject* App_One_Done_Image = nullptr;
  engine::GameObject* App_Two_Done_Image = nullptr;
  engine::GameObject* App_Three_Done_Image = nullptr;
  engine::GameObject* App_Four_Done_Image = nullptr;
  engine::Text* trevloCoinsRewardValueText1 = nullptr;
  engine::Text* trevloCoinsRewardValueText2 = nullptr;
  engine::Text* trevloCoinsRewardValueText3 = nullptr;
  int trevloCoinsRewardValue = 0;
  int numberOfAppRequiredToInstall = 0;
  int numberOfAppSuccessfullyInstalled = 0;
  int appOneButtonClickCount = 0, appTwoButtonClickCount = 0;
  int appThreeButtonClickCount = 0, appFourButtonClickCount = 0;
  int appOneIsSuccessfullyInstalled = 0, appTwoIsSuccessfullyInstalled = 0;
  int appThreeIsSuccessfullyInstalled = 0, appFourIsSuccessfullyInstalled = 0;

  static constexpr int kCoinsPerApp = 50;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  // One partner app's fields and store keys.
  struct App {
    const char* task;
    std::string& packageId;
    std::string& promotionLink;
    engine::Button*& button;
    engine::GameObject*& notAvailableImage;
    engine::GameObject*& doneImage;
    int& clickCount;
    const char* clickCountKey;
    int& installed;
    const char* installedKey;
  };
  std::array<App, 4> apps();

  engine::Task CheckTrevloOffersButton();
  engine::Task CheckAppsAreSuccessfullyInstalledOnStart();
  engine::Task AppButtonFunction(int index);
  void startInstall(int index);
  void saveInt(const char* key, int value);
};

}  // namespace hilo::game
