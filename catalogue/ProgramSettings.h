// The settings a user sets once: the storage folder, the HTTP proxy and how many photos are
// fetched at once. They live in the catalogue file; the owner of the catalogue keeps one record
// and hands it to whoever edits it.
#pragma once

#include <cstdint>
#include <string>

namespace fenk {

class ProfileFile;

// Photos of an album fetched at once ("同时下载数").
inline constexpr int kMinParallelDownloads = 1;
inline constexpr int kMaxParallelDownloads = 16;
inline constexpr int kDefaultParallelDownloads = 4;

struct ProgramSettings {
  ProgramSettings() = default;
  ProgramSettings(const ProgramSettings&) = default;
  ProgramSettings(ProgramSettings&&) = default;
  ProgramSettings& operator=(const ProgramSettings&) = default;
  ProgramSettings& operator=(ProgramSettings&&) = default;
  // Wipes the password's buffer, so that freed memory does not keep it.
  ~ProgramSettings();

  std::u16string StorageFolder;
  bool ProxyEnabled = false;
  uint32_t ProxyAddress = 0;   // IPv4, first octet in the most significant byte
  uint16_t ProxyPort = 0;      // 0: no port given
  std::u16string ProxyServer;  // "a.b.c.d" or "a.b.c.d:port", made by SetProxyServer only
  std::u16string ProxyUser;
  // Readable: it is sent to the proxy; never traced. The process that holds one is kept out of
  // core dumps (platform/SecretMemory).
  std::u16string ProxyPassword;
  // A protected password this user's key cannot open (the key file is missing or another):
  // the run goes without it, and saves write it back as it is until a new one is typed.
  std::u16string UnreadablePassword;
  // ProxyPassword is the one typed into the catalogue file in clear text: when no key can be
  // made to protect it, saves write it back as it stands rather than lose it.
  bool PasswordReadInClear = false;
  int ParallelDownloads = kDefaultParallelDownloads;  // kMin.. to kMaxParallelDownloads
  bool RawPhotos = false;     // "下载原图": the image hosts' original size first
  std::u16string CookieFile;  // "Cookies 文件": the path of a cookies file; empty: none
  std::u16string UserAgent;   // empty: the default user agent

  // Stores both and derives ProxyServer from them.
  void SetProxyServer(uint16_t port, uint32_t address);

  friend bool operator==(const ProgramSettings&, const ProgramSettings&) = default;
};

// What a run without its password is told, once.
inline constexpr char16_t kUnreadablePasswordLine[] =
    u"代理密码无法解密, 请在设置中重新输入代理密码.";

// What a run is told when a password typed into the file cannot be protected (no key can be
// made) and stays there as it was typed.
inline constexpr char16_t kClearPasswordKeptLine[] =
    u"无法生成加密代理密码所需的密钥, 代理密码仍以明文保存在相册目录文件中.";

// `count` brought into kMinParallelDownloads..kMaxParallelDownloads.
int ClampParallelDownloads(int64_t count);

// Reads the storage folder, the proxy and the parallel downloads from a catalogue file that
// exists; a proxy password read keeps the process out of core dumps. `defaultStorage` is the
// fallback for a storage folder that is not stored or no longer exists; a file without the
// parallel downloads gives the default, a value out of range is brought into it.
void ReadProgramSettings(const ProfileFile& file, bool base64Mode,
                         const std::u16string& defaultStorage, ProgramSettings& settings);

// Writes the storage folder into the global section, then the five proxy keys in order, then the
// parallel downloads into a section of their own. That section is written only when the file
// has it already or the value is not the default, so the files of users who never change it stay
// as the Windows program writes them.
void WriteProgramSettings(ProfileFile& file, bool base64Mode, const ProgramSettings& settings);

}  // namespace fenk
