// libcurl's global set-up, made once for the whole program before any handle exists.
#pragma once

namespace fenk {

void InitCurlOnce();

}  // namespace fenk
