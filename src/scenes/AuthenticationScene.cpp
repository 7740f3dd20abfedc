/*
 * Builds the log-in and registration screen as content: one AuthenticationScript controller and a
 * canvas holding the form pages, the error dialogs and the waiting pages. The builders create the
 * widgets, store the addresses of many of them in the controller's fields and bind handlers to it
 * by name. Of the pages on the canvas only the login page starts visible, and both submit buttons
 * start disabled, so later changes are left to code outside the builders.
 */
#include "accounts/AuthenticationScript.h"
#include "scenes/Build.h"
#include "scenes/Scenes.h"
#include "shared/ServiceAddresses.h"

namespace hilo::scenes {

namespace {

engine::InputField& input(engine::Scene& s, GameObject* parent, std::string name, Layout layout,
                          std::string placeholder, engine::Handler onEdited,
                          bool password = false) {
  GameObject& o = s.create(std::move(name), parent);
  // A style given in the layout wins; only an empty one becomes "input".
  if (layout.style.empty()) layout.style = "input";
  o.layout = std::move(layout);
  auto& field = o.add<engine::InputField>();
  field.placeholder = std::move(placeholder);
  field.password = password;
  // An empty handler, such as the {} passed for the login password, is not attached, so ending the
  // edit there calls nothing.
  if (onEdited.call) field.onEndEdit.push_back(std::move(onEdited));
  return field;
}

void buildLoginPage(engine::Scene& s, GameObject* canvas, game::AuthenticationScript& auth) {
  auto& login = page(s, canvas, "Login_Page", {90, 420, 900, 1200, "Log in", "page"});
  auth.Login_Page = &login;
  // The inputs leave equal side margins: 60 + 780 + 60 fills the 900-wide page.
  auth.LoginEmailInputField = &input(s, &login, "LoginEmailInputField", {60, 220, 780, 110},
                                     "E-mail address", auth.handler("LoginEmailValidation"));
  auth.LoginPasswordInputField =
      &input(s, &login, "LoginPasswordInputField", {60, 370, 780, 110}, "Password", {}, true);
  auth.Login_Warning_Image =
      &image(s, &login, "Login_Warning_Image", {60, 500, 60, 60, "!", "badge"}, false);
  // The badge ends at 120 and this text runs from 140 to 840, the right edge of the inputs (60 +
  // 780).
  auth.loginWarningText =
      &text(s, &login, "loginWarningText", {140, 500, 700, 60, "", "caption"}, "");
  auth.Login_Button = &button(s, &login, "Login_Button", {160, 640, 580, 150, "Log in"},
                              auth.handler("LoginButton"));
  auth.Login_Button->interactable = false;
  button(s, &login, "GoToRegisterPage_Button",
         {160, 860, 580, 120, "Create an account", "secondary"},
         auth.handler("GoToRegisterPageButton"));
}

void buildRegisterPage(engine::Scene& s, GameObject* canvas, game::AuthenticationScript& auth) {
  // Placed at the same x and y as the login page and so created inactive, as the two would
  // otherwise overlap.
  auto& reg =
      page(s, canvas, "Register_Page", {90, 420, 900, 1300, "Create an account", "page"}, false);
  auth.Register_Page = &reg;
  auth.RegisterNameInputField = &input(s, &reg, "RegisterNameInputField", {60, 200, 780, 100},
                                       "Name", auth.handler("RegisterNameLengthValidation"));
  auth.RegisterEmailInputField = &input(s, &reg, "RegisterEmailInputField", {60, 330, 780, 100},
                                        "E-mail address", auth.handler("RegisterEmailValidation"));
  auth.RegisterPasswordInputField =
      &input(s, &reg, "RegisterPasswordInputField", {60, 460, 780, 100}, "Password",
             auth.handler("RegisterPasswordLengthValidation"), true);
  auth.RegisterConformPasswordInputField =
      &input(s, &reg, "RegisterConformPasswordInputField", {60, 590, 780, 100},
             "Repeat the password", auth.handler("RegisterPasswordMatchingValidation"), true);
  auth.Register_Warning_Image =
      &image(s, &reg, "Register_Warning_Image", {60, 710, 60, 60, "!", "badge"}, false);
  auth.registerWarningText =
      &text(s, &reg, "registerWarningText", {140, 710, 700, 60, "", "caption"}, "");
  auth.Register_Button = &button(s, &reg, "Register_Button", {160, 830, 580, 150, "Register"},
                                 auth.handler("RegisterButton"));
  auth.Register_Button->interactable = false;
  button(s, &reg, "GoToLoginPage_Button", {160, 1060, 580, 120, "I have an account", "secondary"},
         auth.handler("GoToLoginPageButton"));
}

void buildPages(engine::Scene& s, GameObject* canvas, game::AuthenticationScript& auth) {
  // Hides the dialog helper of Build.h inside this function: this one has its own position and
  // size and returns a pointer, ready for the controller's fields.
  auto dialog = [&](const char* name, const char* label) {
    return &page(s, canvas, name, {90, 620, 900, 700, label, "dialog"}, false);
  };
  auth.Login_Email_And_Password_Incorrect_Page =
      dialog("Login_Email_And_Password_Incorrect_Page", "E-mail or password is incorrect");
  // Centred across the dialog: (900 - 370) / 2 = 265.
  button(s, auth.Login_Email_And_Password_Incorrect_Page, "LoginErrorOk_Button",
         {265, 500, 370, 140, "OK"}, auth.handler("LoginErrorOkButton"));
  auth.Register_User_Already_Exists_Page =
      dialog("Register_User_Already_Exists_Page", "This account cannot be created");
  button(s, auth.Register_User_Already_Exists_Page, "RegisterErrorOk_Button",
         {265, 500, 370, 140, "OK"}, auth.handler("RegisterErrorOkButton"));
  // This page and the next cover the whole 1080 by 1920 canvas, unlike the dialogs above.
  auth.Please_Wait_Page =
      &page(s, canvas, "Please_Wait_Page", {0, 0, 1080, 1920, "Please wait...", "dialog"}, false);
  auth.Loading_Page =
      &page(s, canvas, "Loading_Page", {0, 0, 1080, 1920, "Loading...", "dialog"}, false);
}

}  // namespace

void buildAuthenticationScene(engine::Scene& s) {
  // The controller sits on an object of its own outside the canvas, so hiding a page does not
  // deactivate it. It has to exist before the builders run, because they take handlers from it and
  // write to its fields.
  auto& auth = controller<game::AuthenticationScript>(s, "AuthenticationScript");
  auth.titleId = defaults::kTitleId;
  GameObject& canvas = page(s, nullptr, "Canvas", {0, 0, 1080, 1920, "HiLo", "canvas"});
  buildLoginPage(s, &canvas, auth);
  buildRegisterPage(s, &canvas, auth);
  buildPages(s, &canvas, auth);
}

}  // namespace hilo::scenes
