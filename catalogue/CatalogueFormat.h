// The names and value forms of the catalogue file "Fenk.album": albums and settings share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ProfileFile.h"

namespace fenk {

class ProfileFile;

inline constexpr char16_t kCatalogueFileName[] = u"Fenk.album";

// Never to change: catalogues already written are found under this name.
inline constexpr char16_t kGlobalSection[] = u"_Qm_App_Default__I_am_Qm__Fenk";
inline constexpr char16_t kProxySection[] = u"_Qm_App_Prxy";
// Settings the Windows program does not have; it never reads this section.
inline constexpr char16_t kAppSection[] = u"_Qm_App_Fenk";
inline constexpr char16_t kAlbumSectionMark[] = u"_Qm_App_";

inline constexpr char16_t kAlbumCountKey[] = u"_Qm_Key_AlbumCount";
inline constexpr char16_t kBase64FlagKey[] = u"_Qm_Key_B_Flag";
inline constexpr char16_t kStorageFolderKey[] = u"_Qm_Key_AlbumBaseDir";
inline constexpr char16_t kAlbumNameStem[] = u"_Qm_Key_AlbumName";
inline constexpr char16_t kAlbumFolderKey[] = u"_Qm_Key_AlbumDir";
inline constexpr char16_t kRefUrlCountKey[] = u"_Qm_Key_RefURLCount";
inline constexpr char16_t kRefUrlStem[] = u"_Qm_Key_RefURL";
inline constexpr char16_t kProxyFlagKey[] = u"_Qm_Key_Flag";
inline constexpr char16_t kProxyAddressKey[] = u"_Qm_Key_IP";
inline constexpr char16_t kProxyPortKey[] = u"_Qm_Key_PORT";
inline constexpr char16_t kProxyUserKey[] = u"_Qm_Key_User";
inline constexpr char16_t kProxyPasswordKey[] = u"_Qm_Key_Pass";
inline constexpr char16_t kParallelKey[] = u"_Qm_Key_Parallel";
inline constexpr char16_t kRawPhotosKey[] = u"_Qm_Key_RawPhotos";
inline constexpr char16_t kCookieFileKey[] = u"_Qm_Key_CookieFile";
inline constexpr char16_t kUserAgentKey[] = u"_Qm_Key_UserAgent";

// Read limits: the Windows program's buffers less their terminators.
inline constexpr size_t kMaxPathLength = 1023;
inline constexpr size_t kMaxNameLength = 511;
inline constexpr size_t kMaxSectionNameLength = 511;

// "<stem>_<index>": "_Qm_Key_AlbumName_0".
std::u16string NumberedKey(std::u16string_view stem, size_t index);

// "_Qm_App_" + the name as stored + "_Qm_App_", cut to kMaxSectionNameLength. Names this
// program writes always fit (NameThatFitsSection); the cut meets longer ones in older files.
std::u16string AlbumSectionName(std::u16string_view storedName);

// How a name, an album folder or the storage folder is stored: Base64 of its UTF-16LE units in
// Base64 mode, the text itself in plain mode.
std::u16string EncodeValue(std::u16string_view text, bool base64Mode);

// The longest start of `name` whose stored form keeps the album's section name within
// kMaxSectionNameLength, cut between characters, never inside a surrogate pair.
std::u16string_view NameThatFitsSection(std::u16string_view name, bool base64Mode);

// The values of the keys "<stem>_<i>" with i below `count` among a section's entries, by
// ascending i, each cut to `maxLength`: what a loop from 0 to `count` would read with GetString
// (of two equal keys the first), without visiting the indices that have none. A negative count
// reads as none.
std::vector<std::pair<size_t, std::u16string>> NumberedValues(
    const std::vector<ProfileFile::Entry>& entries, std::u16string_view stem, int32_t count,
    size_t maxLength);

// The value of `key` among a section's entries as GetString reads it; empty when missing.
std::u16string ValueOf(const std::vector<ProfileFile::Entry>& entries, std::u16string_view key,
                       size_t maxLength);

}  // namespace fenk
