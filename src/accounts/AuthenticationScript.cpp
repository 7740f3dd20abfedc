/*
 * Runs the two account forms from edit event to scene change. Starting it lays out the pages,
 * starts a polling task that enables the buttons, moves any old saved password and then tries a
 * login with what is stored. The edit handlers only show or hide warnings, while the two process
 * methods read the fields and call the backend. Each answer comes back in a callback, which either
 * records the account and starts the delayed scene change or starts a delayed failure page. Nearly
 * all state lives in the widgets, so the checks read the current field texts each time.
 */
#include "accounts/AuthenticationScript.h"

#include "engine/Runtime.h"
#include "platform/Credentials.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"
#include "shared/Texts.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {

// The key under which earlier builds kept the password in the clear.
constexpr const char* kOldPasswordKey = "SaveUserPassword";

// The warnings' keys in the text table.
constexpr const char* kAddressMessage = "auth.addressInvalid";
constexpr const char* kNameMessage = "auth.nameTooShort";
constexpr const char* kPasswordMessage = "auth.passwordTooShort";
constexpr const char* kMatchMessage = "auth.passwordsDiffer";

using shared::setShown;

// An unassigned field reads as empty text, which fails all three form rules, so callers need no
// null check of their own.
std::string textOf(const engine::InputField* field) {
  return field ? field->text : std::string();
}

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). "é" is the bytes C3
// A9: C3 is counted and A9 is skipped, giving 1.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

bool AuthenticationScript::isValidAddress(std::string_view text) {
  return text.find('@') != std::string_view::npos && text.find('.') != std::string_view::npos &&
         characters(text) > 12;
}

bool AuthenticationScript::isValidName(std::string_view text) {
  return characters(text) > 2;
}

// The bound is strict, so 8 characters is the shortest password accepted.
bool AuthenticationScript::isValidPassword(std::string_view text) {
  return characters(text) > 7;
}

// Bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass through unchanged and the
// text stays valid UTF-8.
std::string AuthenticationScript::lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void AuthenticationScript::start() {
  setShown(Login_Page, true);
  setShown(Register_Page, false);
  // The repeat field stays locked until RegisterPasswordLengthValidation finds the first password
  // long enough.
  if (RegisterConformPasswordInputField) RegisterConformPasswordInputField->interactable = false;
  setShown(Please_Wait_Page, false);
  setShown(Login_Email_And_Password_Incorrect_Page, false);
  setShown(Register_User_Already_Exists_Page, false);
  startTask("ApplyFormConditions", ApplyFormConditions());
  // This must come before AutomaticLogin, which reads the password from protected storage only; in
  // the other order, the first run after an upgrade would not find the old password.
  MoveOldSavedPasswordToProtectedStorage();
  AutomaticLogin();
}

void AuthenticationScript::MoveOldSavedPasswordToProtectedStorage() {
  auto services = engine().services();
  auto& store = services.store;
  // The key is removed below, so on later starts the method ends here.
  if (!store.has(kOldPasswordKey)) return;
  const std::string password = store.getText(kOldPasswordKey);
  const bool saved = services.credentials.save(platform::kLoginPasswordSecret, password);
  // The clear-text copy goes either way: a lost password is typed again, a leaked one is not
  // taken back.
  store.remove(kOldPasswordKey);
  if (!saved)
    services.log.warning("the old saved password could not be moved to protected storage");
}

void AuthenticationScript::AutomaticLogin() {
  auto services = engine().services();
  setShown(Loading_Page, true);
  const std::string email = services.store.getText(keys::kUserEmail);
  // With no stored password the request still goes out with an empty one, and the failure callback
  // brings the form back.
  const std::string password =
      services.credentials.load(platform::kLoginPasswordSecret).value_or("");
  services.backend.setTitleId(titleId);
  // A failure, also that of a missing backend, leaves the form usable.
  services.backend.loginWithEmail(
      lifetime(), email, password,
      [this](const platform::LoginResult& r) {
        engine().services().log.info("Successfully login");
        // The home scene reads the account from here; it must name the one now logged in.
        engine().services().store.setText(keys::kPlayerId, r.playerId);
        // StoreCredentials is not needed here: the address and password just used came from
        // storage, so only the id has to be refreshed.
        getPlayfabId = r.playerId;
        startTask("LoadHomeSceneAfter", LoadHomeSceneAfter(1));
      },
      [this](const platform::BackendError&) {
        engine().services().log.warning("Login Failed");
        setShown(Loading_Page, false);
      });
}

// Loops for as long as the task lives and polls twice a second, so a button can lag up to half a
// second behind an edit. The wait comes first, leaving the buttons in their initial state until
// then.
engine::Task AuthenticationScript::ApplyFormConditions() {
  for (;;) {
    co_await engine::seconds(0.5);
    // Only the address is checked for login; the password's length does not hold the button back.
    if (Login_Button) Login_Button->interactable = isValidAddress(textOf(LoginEmailInputField));
    const std::string password = textOf(RegisterPasswordInputField);
    if (Register_Button)
      Register_Button->interactable = isValidName(textOf(RegisterNameInputField)) &&
                                      isValidAddress(textOf(RegisterEmailInputField)) &&
                                      isValidPassword(password) &&
                                      textOf(RegisterConformPasswordInputField) == password;
  }
}

engine::Task AuthenticationScript::LoadHomeSceneAfter(double seconds) {
  co_await engine::seconds(seconds);
  engine().loadScene("HomeScene");
}

// Shared by both forms' success callbacks. A failed password save is only logged: the address and
// id are still kept, and the player still goes on to the home scene.
void AuthenticationScript::StoreCredentials(const std::string& email, const std::string& password,
                                            const std::string& playerId) {
  auto services = engine().services();
  services.store.setText(keys::kUserEmail, email);
  if (!services.credentials.save(platform::kLoginPasswordSecret, password))
    services.log.warning("the login password could not be saved in protected storage");
  services.store.setText(keys::kPlayerId, playerId);
  getPlayfabId = playerId;
}

// ---- login ----

void AuthenticationScript::LoginEmailValidation() {
  // An empty field breaks the rule too, so clearing the address shows the warning.
  const bool valid = isValidAddress(textOf(LoginEmailInputField));
  setShown(Login_Warning_Image, !valid);
  if (loginWarningText) loginWarningText->text = valid ? "" : shared::text(kAddressMessage);
}

// Checks no rule itself and relies on the button being disabled for a bad address. The waiting
// page stays up after a success until the home scene replaces it; after a failure,
// ShowLoginFailedPageWait takes it down.
void AuthenticationScript::PlayfabLoginProcess() {
  setShown(Please_Wait_Page, true);
  loginEmail = lowerCase(textOf(LoginEmailInputField));
  loginPassword = textOf(LoginPasswordInputField);
  auto& backend = engine().services().backend;
  backend.setTitleId(titleId);
  backend.loginWithEmail(
      lifetime(), loginEmail, loginPassword,
      [this](const platform::LoginResult& r) {
        engine().services().log.info("Successfully login");
        StoreCredentials(lowerCase(textOf(LoginEmailInputField)), textOf(LoginPasswordInputField),
                         r.playerId);
        startTask("LoadHomeSceneAfter", LoadHomeSceneAfter(3));
      },
      [this](const platform::BackendError&) {
        // Every failure reads alike to the player: wrong password, unknown address, no network.
        engine().services().log.warning("Login Failed");
        startTask("ShowLoginFailedPageWait", ShowLoginFailedPageWait());
      });
}

// Keeps the waiting page up for three more seconds after the failure arrives, then swaps it for
// the error page, which LoginErrorOkButton closes.
engine::Task AuthenticationScript::ShowLoginFailedPageWait() {
  co_await engine::seconds(3);
  setShown(Please_Wait_Page, false);
  setShown(Login_Email_And_Password_Incorrect_Page, true);
}

void AuthenticationScript::LoginErrorOkButton() {
  setShown(Login_Email_And_Password_Incorrect_Page, false);
}

// Together with start and GoToLoginPageButton, this keeps one of the two pages shown and the other
// hidden. Typed texts are not cleared by the switch.
void AuthenticationScript::GoToRegisterPageButton() {
  setShown(Login_Page, false);
  setShown(Register_Page, true);
}

void AuthenticationScript::GoToLoginPageButton() {
  setShown(Login_Page, true);
  setShown(Register_Page, false);
}

// ---- registration ----

namespace {

// Every validation writes the one warning text, so the last one run wins.
void showRule(engine::GameObject* image, engine::Text* warning, bool holds, const char* message) {
  setShown(image, !holds);
  if (warning) warning->text = holds ? "" : shared::text(message);
}

}  // namespace

void AuthenticationScript::RegisterNameLengthValidation() {
  showRule(Register_Warning_Image, registerWarningText, isValidName(textOf(RegisterNameInputField)),
           kNameMessage);
}

void AuthenticationScript::RegisterEmailValidation() {
  showRule(Register_Warning_Image, registerWarningText,
           isValidAddress(textOf(RegisterEmailInputField)), kAddressMessage);
}

void AuthenticationScript::RegisterPasswordLengthValidation() {
  const bool holds = isValidPassword(textOf(RegisterPasswordInputField));
  showRule(Register_Warning_Image, registerWarningText, holds, kPasswordMessage);
  // Follows the rule both ways: the eighth character unlocks the repeat field, and deleting back
  // to seven locks it again. Text already typed there is kept.
  if (RegisterConformPasswordInputField) RegisterConformPasswordInputField->interactable = holds;
}

// Two empty fields count as equal and show no warning; the register button still stays off,
// because ApplyFormConditions also requires a valid password and compares both fields again.
void AuthenticationScript::RegisterPasswordMatchingValidation() {
  showRule(Register_Warning_Image, registerWarningText,
           textOf(RegisterConformPasswordInputField) == textOf(RegisterPasswordInputField),
           kMatchMessage);
}

// Follows the same path as PlayfabLoginProcess, with the name added. The repeated password is not
// sent; it is only compared in the form.
void AuthenticationScript::PlayfabRegisterProcess() {
  setShown(Please_Wait_Page, true);
  RegisterName = textOf(RegisterNameInputField);
  RegisterEmail = lowerCase(textOf(RegisterEmailInputField));
  RegisterPassword = textOf(RegisterPasswordInputField);
  auto& backend = engine().services().backend;
  backend.setTitleId(titleId);
  backend.registerUser(
      lifetime(), RegisterName, RegisterEmail, RegisterPassword, false,
      [this](const platform::LoginResult& r) {
        engine().services().log.info("Successfully Registered");
        StoreCredentials(lowerCase(textOf(RegisterEmailInputField)),
                         textOf(RegisterPasswordInputField), r.playerId);
        startTask("LoadHomeSceneAfter", LoadHomeSceneAfter(3));
      },
      [this](const platform::BackendError& e) {
        auto& log = engine().services().log;
        log.warning("Registration Failed");
        startTask("ShowRegistrationFailedPageWait", ShowRegistrationFailedPageWait());
        log.info(e.code);
      });
}

engine::Task AuthenticationScript::ShowRegistrationFailedPageWait() {
  co_await engine::seconds(3);
  setShown(Please_Wait_Page, false);
  setShown(Register_User_Already_Exists_Page, true);
}

void AuthenticationScript::RegisterErrorOkButton() {
  setShown(Register_User_Already_Exists_Page, false);
}

// Lists the button handlers, not the private process methods behind LoginButton and
// RegisterButton. A new password member must stay out of this table, as the two existing ones do.
void AuthenticationScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, getPlayfabId);
  HILO_FIELD(f, Please_Wait_Page);
  HILO_FIELD(f, Loading_Page);
  HILO_FIELD(f, Login_Page);
  HILO_FIELD(f, Login_Warning_Image);
  HILO_FIELD(f, Login_Email_And_Password_Incorrect_Page);
  HILO_FIELD(f, loginWarningText);
  HILO_FIELD(f, LoginEmailInputField);
  HILO_FIELD(f, LoginPasswordInputField);
  HILO_FIELD(f, Login_Button);
  HILO_FIELD(f, loginEmail);
  HILO_FIELD(f, Register_Page);
  HILO_FIELD(f, Register_Warning_Image);
  HILO_FIELD(f, Register_User_Already_Exists_Page);
  HILO_FIELD(f, registerWarningText);
  HILO_FIELD(f, RegisterNameInputField);
  HILO_FIELD(f, RegisterEmailInputField);
  HILO_FIELD(f, RegisterPasswordInputField);
  HILO_FIELD(f, RegisterConformPasswordInputField);
  HILO_FIELD(f, Register_Button);
  HILO_FIELD(f, RegisterName);
  HILO_FIELD(f, RegisterEmail);
  HILO_FIELD(f, titleId);
  HILO_HANDLER(f, LoginButton);
  HILO_HANDLER(f, LoginErrorOkButton);
  HILO_HANDLER(f, GoToRegisterPageButton);
  HILO_HANDLER(f, GoToLoginPageButton);
  HILO_HANDLER(f, RegisterButton);
  HILO_HANDLER(f, RegisterErrorOkButton);
  HILO_HANDLER(f, LoginEmailValidation);
  HILO_HANDLER(f, RegisterNameLengthValidation);
  HILO_HANDLER(f, RegisterEmailValidation);
  HILO_HANDLER(f, RegisterPasswordLengthValidation);
  HILO_HANDLER(f, RegisterPasswordMatchingValidation);
}

}  // namespace hilo::game
