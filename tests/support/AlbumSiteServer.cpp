/*
 * Turns the album site's stored responses into server replies, adding a 404 for unknown addresses
 * and, when the options ask for them, busy answers before a page is served.
 */
#include "tests/support/AlbumSiteServer.h"

namespace fenk::test {

Reply AlbumSiteReply(const AlbumSite& site, const SeenRequest& request) {
  const std::optional<SiteResponse> response = site.Serve(request.host, request.target);
  if (!response) {
    Reply missing = Reply::Html("<html><body><h1>404</h1></body></html>");
    missing.status = 404;
    return missing;
  }
  const AlbumSiteOptions& options = site.Options();
  // The count is last in the condition, so only pages are counted, and only when busy answers are
  // wanted. With busyPages 2, asks 1 and 2 are refused and the third is served.
  if (response->isPage && options.busyPages > 0 &&
      site.CountPageAsk(request.host, request.target) <= options.busyPages) {
    Reply busy = Reply::Html("<html><body><h1>Busy</h1></body></html>");
    busy.status = options.busyStatus;
    if (options.retryAfterSeconds) {
      busy.headers.emplace_back("Retry-After", std::to_string(*options.retryAfterSeconds));
    }
    return busy;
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
  // The handler holds its own shared_ptr, which keeps the site alive as long as the handler.
  server.HandlePrefix(
      "*", "/", [site](const SeenRequest& request) { return AlbumSiteReply(*site, request); });
}

}  // namespace fenk::test
