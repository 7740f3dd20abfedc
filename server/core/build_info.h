// The release version and the source revision (git, "-dirty" with uncommitted changes) this
// binary was built from.
#pragma once

namespace hilo::server {

const char* buildVersion();
const char* buildRevision();

}  // namespace hilo::server
