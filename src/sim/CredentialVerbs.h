// The scenario lines about the protected credential storage, `credential set NAME VALUE`,
// `credential delete NAME` and `expect credential NAME VALUE|absent|present`, and the masking
// that keeps secrets out of a trace (their table is credentialVerbs()). Failure messages never
// show a stored secret.
#pragma once

#include <string>
#include <vector>

#include "sim/Verbs.h"

namespace hilo::sim {

// The line's words as a trace may show them: passwords and secrets as "***". `isPasswordField`
// tells whether an input field named by a `type` line takes a password.
std::vector<std::string> traceWords(const std::vector<std::string>& words,
                                    bool typedIntoPasswordField);

}  // namespace hilo::sim
