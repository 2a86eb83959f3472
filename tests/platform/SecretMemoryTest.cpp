#include "platform/SecretMemory.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>

namespace fenk {
namespace {

// Whether every unit of the buffer a string owns, up to its capacity, is zero.
template <typename Char>
bool BufferIsZero(const Char* data, size_t capacity) {
  return std::all_of(data, data + capacity, [](Char c) { return c == 0; });
}

TEST(SecretMemoryTest, KeepingOutOfCoreDumpsMarksTheProcessNotDumpable) {
  ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);  // as a process starts
  EXPECT_FALSE(IsKeptOutOfCoreDumps());
  KeepOutOfCoreDumps();
  EXPECT_TRUE(IsKeptOutOfCoreDumps());
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
  KeepOutOfCoreDumps();  // again: no change
  EXPECT_TRUE(IsKeptOutOfCoreDumps());
}

// The whole buffer goes, not only the characters before the end: a string that held a longer
// value keeps its tail there.
TEST(SecretMemoryTest, WipingTextZeroesItsWholeBufferAndLeavesItEmpty) {
  for (const std::u16string& secret : {std::u16string(u"pw"), std::u16string(u"a password long "
                                                                             u"enough for the "
                                                                             u"heap")}) {
    std::u16string text = secret;
    text.resize(1);  // the rest stays in the buffer
    const char16_t* data = text.data();
    const size_t capacity = text.capacity();
    WipeText(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), data) << "the buffer is the string's still";
    EXPECT_TRUE(BufferIsZero(data, capacity)) << text.size();
  }
  std::string bytes = "a byte string long enough for the heap";
  const char* data = bytes.data();
  const size_t capacity = bytes.capacity();
  WipeText(bytes);
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(BufferIsZero(data, capacity));
}

TEST(SecretMemoryTest, MovingASecretWipesTheOldValueAndTheSource) {
  std::u16string stored = u"the old password, longer than the new one";
  std::u16string typed = u"new";  // short: it lives inside the string object itself
  const char16_t* typedData = typed.data();
  const size_t typedCapacity = typed.capacity();
  MoveSecret(stored, typed);
  EXPECT_EQ(stored, u"new");
  EXPECT_TRUE(BufferIsZero(stored.data() + stored.size(), stored.capacity() - stored.size()))
      << "no tail of the old password";
  EXPECT_TRUE(typed.empty());
  EXPECT_TRUE(BufferIsZero(typedData, typedCapacity));
  MoveSecret(stored, stored);
  EXPECT_EQ(stored, u"new");
}

}  // namespace
}  // namespace fenk
