/*
 * Sets libcurl up behind a once flag; concurrent first callers wait for it.
 */
#include "http/CurlInit.h"

#include <curl/curl.h>

#include <mutex>

namespace fenk {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace fenk
