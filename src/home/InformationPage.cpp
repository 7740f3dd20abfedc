/*
 * Registers the page field and, under the name given at construction, a handler that hides that
 * page.
 */
#include "home/InformationPage.h"

#include "shared/Widgets.h"

namespace hilo::game {

void InformationPage::close() {
  shared::setShown(page, false);
}

void InformationPage::describe(engine::FieldTable& f) {
  HILO_FIELD(f, page);
  f.handler(closeHandler_, [this] { close(); });
}

}  // namespace hilo::game
