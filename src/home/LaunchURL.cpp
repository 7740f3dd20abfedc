/*
 * Passes the configured URL unchanged to the device's openUrl when the button's handler runs.
 */
#include "home/LaunchURL.h"

#include "engine/Runtime.h"
#include "platform/Device.h"
#include "platform/Services.h"

namespace hilo::game {

void LaunchURL::urlLinkOrWeb() {
  engine().services().device.openUrl(URL);
}

void LaunchURL::describe(engine::FieldTable& f) {
  HILO_FIELD(f, URL);
  HILO_HANDLER(f, urlLinkOrWeb);
}

}  // namespace hilo::game
