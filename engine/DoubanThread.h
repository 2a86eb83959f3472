// The download worker: one album address per item, walked page by page by its parser.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "engine/DoubanParser.h"
#include "engine/TagUrl.h"
#include "engine/WorkThread.h"

namespace fenk {

class CqDoubanThread : public CWorkThread<tagURL> {
 public:
  CqDoubanThread();
  ~CqDoubanThread() override;

  // Also cancels the album in progress (it ends after the photos in flight) and, once the
  // thread has ended, reports the stop (WMU_DOWNLOAD_FINISHED with FINISH_FLAG_STOPPED).
  int Stop(uint32_t timeoutMs) override;

  using CWorkThread<tagURL>::Add;
  // A null address does nothing; a longer one is cut to 1023 units.
  void Add(const char16_t* address);
  void Add(std::u16string_view address);

  CqDoubanParser& Parser() { return m_parser; }
  int32_t PhotoCount() const { return m_lPhotoCount.load(); }
  // What the album walked last came to.
  AlbumCounts LastCounts() const;

 protected:
  // The album walk.
  void Process(const tagURL& item) override;
  void AbortInFlight() override;

 private:
  std::atomic<int32_t> m_lPhotoCount{0};
  CqDoubanParser m_parser;
};

}  // namespace fenk
