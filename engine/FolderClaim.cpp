#include "engine/FolderClaim.h"

#include <sys/stat.h>

#include "engine/AlbumRecord.h"
#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"
#include "platform/Trace.h"

namespace fenk {

FolderClaim::FolderClaim(const LockWait& wait) {
  m_catalogue.SetLockWait(wait);
  m_lock = m_catalogue.LockCatalogue();
  if (m_lock == nullptr) {
    const auto& failure = m_catalogue.LastSaveFailure();
    m_bStopped = failure && failure->reason == kStoppedWaitingReason;
    return;
  }
  // Read whole, settings too, so that the save below writes them back as they are.
  m_catalogue.Load();
  m_catalogue.SetBase64Mode(true);  // as the front ends write it
}

FolderClaim::~FolderClaim() = default;

bool FolderClaim::NameTaken(std::u16string_view name, std::u16string_view address) const {
  const AlbumInfo* named = m_catalogue.Named(name);
  if (named == nullptr) {
    return false;
  }
  const std::u16string id = AlbumId(address);
  for (const std::u16string& page : named->RefURLs) {
    if (!id.empty() && AlbumId(page) == id) {
      return false;  // this very album, downloaded again
    }
  }
  return true;
}

void FolderClaim::Take(const std::u16string& name, const std::u16string& folder,
                       std::u16string_view address, AlbumKind kind, bool listed) {
  const std::string narrow = Utf16ToUtf8(folder);
  struct stat info {};
  if (::lstat(AlbumRecordPath(narrow).c_str(), &info) != 0) {
    // The mark another process looks for before it takes a folder: the record, written whole
    // now, not when the walk's writer gets to it.
    AlbumRecord record;
    record.address = Utf16ToUtf8(address);
    record.kind = AlbumKindName(kind);
    record.title = Utf16ToUtf8(name);
    if (!WriteFileAtomically(AlbumRecordPath(narrow), AlbumRecordJson(record))) {
      Trace("FolderClaim::Take | the album's record could not be written\n");
    }
  }
  if (!listed || m_lock == nullptr || m_catalogue.Named(name) != nullptr) {
    return;
  }
  auto album = std::make_unique<AlbumInfo>();
  album->Name = name;
  album->Folder = folder;
  album->RefURLs.emplace_back(address);
  m_catalogue.Add(std::move(album));
  // A failed save is told at the album's end, when the front end saves the album again.
  if (!m_catalogue.Save(*m_lock)) {
    Trace("FolderClaim::Take | the catalogue could not be saved\n");
  }
}

}  // namespace fenk
