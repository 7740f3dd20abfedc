/*
 * Stores, removes and checks credentials for scenario lines, and masks secret words before a line
 * is traced. The handlers work directly on the app's credential storage through the table.
 * `traceWords` stands apart from them: it works on a copy of the plain words and knows by position
 * where a secret stands, so a change to the word order of a masked verb has to be made there too.
 */
#include "sim/CredentialVerbs.h"

#include "sim/ExpectedValue.h"
#include "sim/SimApp.h"

namespace hilo::sim {

namespace {

constexpr const char* kMask = "***";

LineResult set(VerbCall& c) {
  c.app.credentials.save(c.w[2], c.w[3]);
  return std::nullopt;
}

LineResult remove(VerbCall& c) {
  c.app.credentials.remove(c.w[2]);
  return std::nullopt;
}

LineResult expectCredential(VerbCall& c) {
  const Words& w = c.w;
  const auto stored = c.app.credentials.load(w[2]);
  const std::string what = "credential " + w[2];
  // Only a bare `absent` or `present` is a keyword; when quoted, it is compared as the secret
  // itself.
  if (w.bare(3) && w[3] == "absent") {
    if (!stored) return std::nullopt;
    return what + ": expected absent, a secret is stored";
  }
  if (!stored) return what + ": expected a secret, none is stored";
  if (w.bare(3) && w[3] == "present") {
    // `present` demands a secret that is not empty, so an entry holding an empty string fails.
    if (!stored->empty()) return std::nullopt;
    return what + ": expected a secret, an empty one is stored";
  }
  if (*stored == w[3]) return std::nullopt;
  return what + ": the stored secret differs from the expected one";
}

constexpr Verb kVerbs[] = {
    {"credential set", "credential set NAME VALUE", 4, 4, set},
    {"credential delete", "credential delete NAME", 3, 3, remove},
    {"expect credential", "expect credential NAME VALUE|absent|present", 4, 4, expectCredential},
};

}  // namespace

std::span<const Verb> credentialVerbs() {
  return kVerbs;
}

std::vector<std::string> traceWords(const std::vector<std::string>& words,
                                    bool typedIntoPasswordField) {
  std::vector<std::string> out = words;
  // The length test comes first, so short lines can be probed at any index.
  auto is = [&](std::size_t i, const char* word) { return out.size() > i && out[i] == word; };
  if (is(0, "type") && out.size() == 3 && typedIntoPasswordField) out[2] = kMask;
  if (is(0, "backend") && is(1, "account") && out.size() == 4) out[3] = kMask;
  if (is(0, "credential") && is(1, "set") && out.size() == 4) out[3] = kMask;
  // The clear-text key of earlier builds.
  if (is(0, "store") && is(1, "text") && is(2, "SaveUserPassword") && out.size() == 4)
    out[3] = kMask;
  // Plain strings do not tell whether a word was quoted, so the keywords `absent` and `present`
  // are masked as well.
  if (is(0, "expect") && is(1, "credential") && out.size() == 4) out[3] = kMask;
  // The password is an argument of these operations' calls.
  if (is(0, "expect") && is(1, "last") && (is(2, "loginWithEmail") || is(2, "registerUser"))) {
    // Arguments start at word 3, so index 5 is the third argument of loginWithEmail and index 6
    // the fourth of registerUser.
    const std::size_t secret = is(2, "loginWithEmail") ? 5 : 6;
    if (out.size() > secret) out[secret] = kMask;
  }
  return out;
}

}  // namespace hilo::sim
