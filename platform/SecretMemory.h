// The proxy password in this process's memory: kept out of core dumps while the process may hold
// it, and wiped from the buffers that held it once they are done with.
#pragma once

#include <cstddef>
#include <string>

namespace fenk {

// Marks the process not dumpable: no core file, and other processes of the user cannot attach
// to it or read its memory. It stays so for the rest of the process's life, since copies of a
// secret may linger in freed memory. Safe to call any number of times, from any thread.
void KeepOutOfCoreDumps();

// Whether the process is marked so (by this program or by the system).
bool IsKeptOutOfCoreDumps();

// Overwrites `size` bytes with zeros in a way the compiler cannot drop as a dead store.
void WipeBytes(void* data, size_t size);

// Overwrites the whole buffer of `text` (its capacity, not only its length, so that a longer
// value it once held goes too), then leaves it empty.
void WipeText(std::u16string& text);
void WipeText(std::string& text);

// Gives `to` the value of `from`, wiping what `to` held before and then `from`. (A moved string
// may keep its characters: a short one lives inside the string object and is copied.)
void MoveSecret(std::u16string& to, std::u16string& from);

}  // namespace fenk
