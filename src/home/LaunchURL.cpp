#include "home/LaunchURL.h"

#include "engine/Engine.h"
#include "platform/Device.h"
#include "platform/Services.h"

namespace hilo::game {

void LaunchURL::urlLinkOrWeb() {
  engine().services().device.openUrl(URL);
}

void LaunchURL::describe(engine::FieldTable& f) {
  f.add("URL", URL);
  f.handler("urlLinkOrWeb", [this] { urlLinkOrWeb(); });
}

}  // namespace hilo::game
