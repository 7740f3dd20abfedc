// "AuthenticationScene": the automatic login with the stored credentials, the e-mail login form
// and the registration form with their checks, waiting and failure pages. A successful login or
// registration stores the address, the password (in the protected credential storage only) and
// the player id, then opens the home scene.
#pragma once

#include <string>
#include <string_view>

#include "engine/Behaviour.h"
#include "engine/Scene.h"
#include "platform/Backend.h"

namespace hilo::game {

class AuthenticationScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(AuthenticationScript)

  void start() override;

  // Button handlers.
  void LoginButton() { PlayfabLoginProcess(); }
  void LoginErrorOkButton();
  void GoToRegisterPageButton();
  void GoToLoginPageButton();
  void RegisterButton() { PlayfabRegisterProcess(); }
  void RegisterErrorOkButton();

  // Input-field handlers, bound to the fields' edit events.
  void LoginEmailValidation();
  void RegisterNameLengthValidation();
  void RegisterEmailValidation();
  void RegisterPasswordLengthValidation();
  void RegisterPasswordMatchingValidation();

  // The form rules. Lengths count characters (UTF-8 code points), not bytes.
  static bool isValidAddress(std::string_view text);
  static bool isValidName(std::string_view text);
  static bool isValidPassword(std::string_view text);
  // Addresses are sent and stored in lower case (ASCII letters; others as typed).
  static std::string lowerCase(std::string_view text);

  // Fields, in declaration order: the login side, then the registration side.
  std::string getPlayfabId;
  engine::GameObject* Please_Wait_Page = nullptr;
  engine::GameObject* Loading_Page = nullptr;
  engine::GameObject* Login_Page = nullptr;
  engine::GameObject* Login_Warning_Image = nullptr;
  engine::GameObject* Login_Email_And_Password_Incorrect_Page = nullptr;
  engine::Text* loginWarningText = nullptr;
  engine::InputField* LoginEmailInputField = nullptr;
  engine::InputField* LoginPasswordInputField = nullptr;
  engine::Button* Login_Button = nullptr;
  std::string loginEmail;
  std::string loginPassword;  // never listed in the field table: no tool reads it
  engine::GameObject* Register_Page = nullptr;
  engine::GameObject* Register_Warning_Image = nullptr;
  engine::GameObject* Register_User_Already_Exists_Page = nullptr;
  engine::Text* registerWarningText = nullptr;
  engine::InputField* RegisterNameInputField = nullptr;
  engine::InputField* RegisterEmailInputField = nullptr;
  engine::InputField* RegisterPasswordInputField = nullptr;
  engine::InputField* RegisterConformPasswordInputField = nullptr;
  engine::Button* Register_Button = nullptr;
  std::string RegisterName;
  std::string RegisterEmail;
  std::string RegisterPassword;  // never listed in the field table
  std::string titleId;           // configured: the backend title, set before every call

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  void PlayfabLoginProcess();
  void PlayfabRegisterProcess();
  void MoveOldSavedPasswordToProtectedStorage();
  void AutomaticLogin();
  // What a successful login or registration keeps: the address, the password (protected
  // storage only) and the account's id.
  void StoreCredentials(const std::string& email, const std::string& password,
                        const std::string& playerId);

  engine::Task ApplyFormConditions();
  engine::Task LoadHomeSceneAfter(double seconds);
  engine::Task ShowLoginFailedPageWait();
  engine::Task ShowRegistrationFailedPageWait();
};

}  // namespace hilo::game
