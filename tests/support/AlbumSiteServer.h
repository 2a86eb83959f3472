// Puts a local album site on a test server: every host name, asked directly or through the
// server as a proxy.
#pragma once

#include <memory>

#include "tests/support/AlbumSite.h"
#include "tests/support/TestHttpServer.h"

namespace fenk::test {

void ServeAlbumSite(TestHttpServer& server, std::shared_ptr<const AlbumSite> site);

// The site's answer to one request (404 for what it does not have), for handlers of a test's
// own that answer most requests as the site does.
Reply AlbumSiteReply(const AlbumSite& site, const SeenRequest& request);

}  // namespace fenk::test
