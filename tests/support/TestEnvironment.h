// Every test program runs in a sealed-off home: FENK_HOME, HOME and the XDG folders point into a
// fresh temporary folder, proxy variables are cleared, the locale is pinned to C.UTF-8 and Qt
// uses the offscreen platform. TestMain sets this up before any test runs.
#pragma once

#include <string>

namespace fenk::test {

// The temporary root of this test program (removed when the program ends).
const std::string& TestRoot();

// A new empty folder under the test root.
std::string MakeTempDir(const std::string& hint = "dir");

// Reads and writes whole files (binary).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

void SetUpTestEnvironment();
void TearDownTestEnvironment();

}  // namespace fenk::test
