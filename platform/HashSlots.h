// An open-addressing hash table of 32-bit values, for indexes whose keys live elsewhere (in a
// file's bytes, say): the caller gives each value's 64-bit hash and tells equal keys apart
// itself, so no key is copied and a look-up allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fenk {

class HashSlots {
 public:
  // The value whose key hashes to `hash` and for which `isKey(value)` holds.
  template <class IsKey>
  std::optional<uint32_t> Find(uint64_t hash, IsKey isKey) const {
    if (m_slots.empty()) {
      return std::nullopt;
    }
    for (size_t i = Start(hash);; i = (i + 1) & Mask()) {
      const Slot& slot = m_slots[i];
      if (slot.value == kEmpty) {
        return std::nullopt;
      }
      if (slot.tag == Tag(hash) && isKey(slot.value)) {
        return slot.value;
      }
    }
  }

  // Adds `value` unless a value with an equal key is there already; the first one stays.
  // Returns the value that holds the key afterwards.
  template <class IsKey>
  uint32_t Insert(uint64_t hash, uint32_t value, IsKey isKey) {
    if ((m_used + 1) * 2 > m_slots.size()) {
      Reserve(m_used + 1);
    }
    size_t i = Start(hash);
    for (; m_slots[i].value != kEmpty; i = (i + 1) & Mask()) {
      if (m_slots[i].tag == Tag(hash) && isKey(m_slots[i].value)) {
        return m_slots[i].value;
      }
    }
    m_slots[i] = Slot{Tag(hash), value};
    ++m_used;
    return value;
  }

  // Room for `count` values without growing on the way.
  void Reserve(size_t count) {
    size_t size = m_slots.empty() ? 64 : m_slots.size();
    while (size < count * 2) {
      size *= 2;
    }
    if (size == m_slots.size()) {
      return;
    }
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(size, Slot{});
    for (const Slot& slot : old) {
      if (slot.value != kEmpty) {
        size_t i = slot.tag & Mask();
        while (m_slots[i].value != kEmpty) {
          i = (i + 1) & Mask();
        }
        m_slots[i] = slot;
      }
    }
  }

  void Clear() {
    m_slots.clear();
    m_used = 0;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;  // no value is ever that

  // Eight bytes a slot: 32 bits of the hash, mixed, stand for the whole and place the slot.
  struct Slot {
    uint32_t tag = 0;
    uint32_t value = kEmpty;
  };

  static uint32_t Tag(uint64_t hash) {
    return static_cast<uint32_t>((hash * 0x9E3779B97F4A7C15ull) >> 32);
  }
  size_t Mask() const { return m_slots.size() - 1; }
  size_t Start(uint64_t hash) const { return Tag(hash) & Mask(); }

  std::vector<Slot> m_slots;  // a power of two in size, at most half used
  size_t m_used = 0;
};

}  // namespace fenk
