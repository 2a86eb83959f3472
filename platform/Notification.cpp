/*
 * Gives the receiver interface's virtual destructor its one out-of-line definition.
 */
#include "platform/Notification.h"

namespace fenk {

NotifyTarget::~NotifyTarget() = default;

}  // namespace fenk
