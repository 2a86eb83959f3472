// The settings a user sets once: the storage folder and the HTTP proxy. They live in the
// catalogue file; the owner of the catalogue keeps one record and hands it to whoever edits it.
#pragma once

#include <cstdint>
#include <string>

namespace fenk {

class ProfileFile;

struct ProgramSettings {
  std::u16string StorageFolder;
  bool ProxyEnabled = false;
  uint32_t ProxyAddress = 0;   // IPv4, first octet in the most significant byte
  uint16_t ProxyPort = 0;      // 0: no port given
  std::u16string ProxyServer;  // "a.b.c.d" or "a.b.c.d:port", made by SetProxyServer only
  std::u16string ProxyUser;
  std::u16string ProxyPassword;  // readable: it is sent to the proxy; never traced

  // Stores both and derives ProxyServer from them.
  void SetProxyServer(uint16_t port, uint32_t address);
};

// Reads the storage folder and the proxy from a catalogue file that exists. `programFolder` is
// the fallback for a storage folder that is not stored or no longer exists.
void ReadProgramSettings(const ProfileFile& file, bool base64Mode,
                         const std::u16string& programFolder, ProgramSettings& settings);

// Writes the storage folder into the global section, then the five proxy keys in order.
void WriteProgramSettings(ProfileFile& file, bool base64Mode, const ProgramSettings& settings);

}  // namespace fenk
