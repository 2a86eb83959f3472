// Puts a local album site on a test server: every host name, asked directly or through the
// server as a proxy.
#pragma once

#include <memory>

#include "tests/support/AlbumSite.h"
#include "tests/support/TestHttpServer.h"

namespace fenk::test {

void ServeAlbumSite(TestHttpServer& server, std::shared_ptr<const AlbumSite> site);

}  // namespace fenk::test
