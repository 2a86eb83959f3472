// The catalogue Load of an arbitrary file: the input is written as "Fenk.album" into a program
// folder of its own, and loaded into a fresh manager.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/AlbumManager.h"
#include "catalogue/PasswordProtection.h"

namespace {

std::string g_catalogue;

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// FENK_HOME, HOME and the XDG folders under one new folder in memory where there is one.
void MakeHome() {
  std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/fenk-fuzz-XXXXXX";
  Require(::mkdtemp(pattern.data()) != nullptr);
  const std::string home = pattern;
  for (const char* name : {"FENK_HOME", "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    ::setenv(name, home.c_str(), 1);
  }
  g_catalogue = home + "/Fenk.album";
  // A key exists, so stored passwords go through the real decryption.
  fenk::ProtectPassword(u"fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(g_catalogue.c_str(), "wb");
  Require(file != nullptr);
  Require(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);

  fenk::ProgramSettings settings;
  fenk::CAlbumManager manager(settings);
  Require(manager.Load());
  for (const auto& album : manager.Albums()) {
    Require(album != nullptr);
    Require(manager.ContainsName(album->Name.c_str()) ||
            album->Name.find(u'\0') != std::u16string::npos);
    for (const std::u16string& url : album->RefURLs) {
      Require(manager.FindByAddress(url.c_str()) != nullptr);
    }
  }
  return 0;
}
