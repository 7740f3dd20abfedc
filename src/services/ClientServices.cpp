/*
 * Fills the service table with pointers to the host's objects and to this object's own JSON reader
 * and outbox, so the host's objects must outlive it; the outbox gets its senders before the table
 * is handed out.
 */
#include "services/ClientServices.h"

#include "platform/Backend.h"

namespace hilo::services {

ClientServices::ClientServices(HostServices host) : outbox_(host.store, &host.log) {
  outbox_.setSender(platform::kFormRequest, formSender(host.http, std::move(host.session)));
  outbox_.setSender(platform::kBalanceRequest, balanceSender(host.backend));
  outbox_.onWritten = std::move(host.persist);
  services_.store = &host.store;
  services_.log = &host.log;
  services_.clock = &host.clock;
  services_.device = &host.device;
  services_.http = &host.http;
  services_.json = &json_;
  services_.backend = &host.backend;
  services_.ads = &host.ads;
  services_.credentials = &host.credentials;
  services_.outbox = &outbox_;
}

}  // namespace hilo::services
