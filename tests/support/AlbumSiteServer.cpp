#include "tests/support/AlbumSiteServer.h"

namespace fenk::test {

Reply AlbumSiteReply(const AlbumSite& site, const SeenRequest& request) {
  const std::optional<SiteResponse> response = site.Serve(request.host, request.target);
  if (!response) {
    Reply missing = Reply::Html("<html><body><h1>404</h1></body></html>");
    missing.status = 404;
    return missing;
  }
  Reply reply;
  reply.status = response->status;
  reply.contentType = response->contentType;
  reply.sharedBody = response->body;
  reply.gzip = response->isPage && site.Options().gzip;
  return reply;
}

void ServeAlbumSite(TestHttpServer& server, std::shared_ptr<const AlbumSite> site) {
  server.SetLatency(std::chrono::milliseconds(site->Options().latencyMs));
  server.HandlePrefix(
      "*", "/", [site](const SeenRequest& request) { return AlbumSiteReply(*site, request); });
}

}  // namespace fenk::test
