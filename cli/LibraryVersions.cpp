/*
 * Joins the version strings of libcurl, zlib and libsodium into one line; the TLS library is added
 * only when libcurl names one, and an unavailable libcurl version becomes "?".
 */
#include "cli/LibraryVersions.h"

#include <curl/curl.h>
#include <sodium.h>
#include <zlib.h>

namespace fenk {

std::string LibraryVersions() {
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  std::string text = "libcurl ";
  text += curl != nullptr && curl->version != nullptr ? curl->version : "?";
  if (curl != nullptr && curl->ssl_version != nullptr) {
    text += std::string(" (") + curl->ssl_version + ")";
  }
  text += std::string(", zlib ") + zlibVersion();
  text += std::string(", libsodium ") + sodium_version_string();
  return text;
}

}  // namespace fenk
