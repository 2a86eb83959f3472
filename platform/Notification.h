// What the download engine tells the window, and where it sends it.
//
// A notification is a message number, a 32-bit word and an owned payload. It is posted from
// any thread; the receiver handles it on its own thread. Because the payload travels by value,
// a later notification can never change the text of an earlier one, and a notification that is
// never handled releases its payload when it is destroyed.
#pragma once

#include <any>
#include <cstdint>
#include <memory>

namespace fenk {

struct Notification {
  uint32_t message = 0;
  uint32_t wParam = 0;
  // What the sender put in; the receiver knows its type by the message.
  std::any payload;

  // The payload as a `T`, or null when it holds something else or nothing.
  template <typename T>
  const T* Payload() const {
    return std::any_cast<T>(&payload);
  }
};

// The receiver of notifications: the window posts them to its event loop, the command line
// handles them as they come, tests record them.
class NotifyTarget {
 public:
  virtual ~NotifyTarget();

  // Called from any thread. False when the target no longer takes notifications (its window is
  // gone); the notification and its payload are then released by the caller.
  virtual bool Post(Notification notification) = 0;
};

// Senders hold their target shared, so a target that is told to go away (a closed window)
// outlives every thread that may still post to it.
using NotifyTargetPtr = std::shared_ptr<NotifyTarget>;

}  // namespace fenk
