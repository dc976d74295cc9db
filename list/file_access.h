// SPDX-License-Identifier: GPL-3.0-or-later
// What a rewritten list keeps of the list it replaces besides owner, group and mode: its access
// control list and the attributes its user gave it.
#pragma once

#include <string>

namespace giftkeeper {

// Gives the file open as `to` the access ACL (system.posix_acl_access) and the user.*
// attributes of the file open as `from`, and no access ACL when `from` has none, whatever the
// folder's default ACL gave it. Anything that cannot be copied throws FileError, naming
// `fromName` when it cannot be read and `toName` when it cannot be set, rather than leave
// anyone with more or less access than before.
void CopyAccess(int from, const std::string& fromName, int to, const std::string& toName);

}  // namespace giftkeeper
