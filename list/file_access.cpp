// SPDX-License-Identifier: GPL-3.0-or-later
// Through the attribute calls alone, so that no ACL library is needed: an access ACL is the
// attribute system.posix_acl_access, copied as it is stored.
#include "list/file_access.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "list/file_error.h"

namespace giftkeeper {
namespace {

constexpr std::string_view AccessAcl = "system.posix_acl_access";

bool IsKept(std::string_view attribute) {
    return attribute == AccessAcl || attribute.starts_with("user.");
}

bool NoAttributes(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// Calls `size` (a list or a get with a null buffer) until its result fits the buffer.
template <typename Call>
std::vector<char> ReadGrowing(Call call, const std::string& name) {
    std::vector<char> buffer;
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            throw FileError(name, errno);
        }
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = call(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE) {
            throw FileError(name, errno);
        }
    }
}

}  // namespace

void CopyAccess(int from, const std::string& fromName, int to, const std::string& toName) {
    std::vector<char> names;
    if (flistxattr(from, nullptr, 0) >= 0 || !NoAttributes(errno)) {
        names = ReadGrowing(
            [&](char* buffer, std::size_t size) { return flistxattr(from, buffer, size); },
            fromName);
    }
    bool hasAcl = false;
    for (std::size_t start = 0; start < names.size();) {
        const std::string attribute(names.data() + start);
        start += attribute.size() + 1;
        if (!IsKept(attribute)) {
            continue;
        }
        hasAcl = hasAcl || attribute == AccessAcl;
        const std::vector<char> value = ReadGrowing(
            [&](char* buffer, std::size_t size) {
                return fgetxattr(from, attribute.c_str(), buffer, size);
            },
            fromName);
        if (fsetxattr(to, attribute.c_str(), value.data(), value.size(), 0) != 0) {
            throw FileError(toName, errno);
        }
    }
    if (!hasAcl && fremovexattr(to, AccessAcl.data()) != 0 && errno != ENODATA &&
        !NoAttributes(errno)) {
        throw FileError(toName, errno);
    }
}

}  // namespace giftkeeper
