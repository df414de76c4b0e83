/*
 * Bind and connect share one address builder and differ only in the system call they hand it as a
 * lambda. The address, and the folder descriptor behind a long path, last only for that call.
 * Failures found before the call also give -1 with errno.
 */
#include "platform/plat_socket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Calls fn_iCall with the address of the path: the path itself when it fits, else the file's
// name under the open folder's stand-in in /proc.
template <typename tdCall> int fn_iWithAddress(const char *szPath, tdCall fn_iCall) {
  if (szPath == nullptr || szPath[0] == '\0') {
    errno = EINVAL;
    return -1;
  }
  sockaddr_un stAddr{};
  stAddr.sun_family = AF_UNIX;
  const size_t ulLength = std::strlen(szPath);
  // Strictly less leaves room for the ending zero: 107 bytes go in directly, 108 take the folder
  // route.
  if (ulLength < sizeof stAddr.sun_path) {
    std::memcpy(stAddr.sun_path, szPath, ulLength + 1);
    return fn_iCall(stAddr);
  }
  const std::string szWhole(szPath);
  const size_t ulSlash = szWhole.rfind('/');
  if (ulSlash == std::string::npos || ulSlash + 1 == szWhole.size()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const std::string szFolder = ulSlash == 0 ? "/" : szWhole.substr(0, ulSlash);
  // O_PATH is enough to name the folder through /proc and needs no read permission on it.
  const int iFolder = open(szFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (iFolder < 0) return -1;
  const int iLength = std::snprintf(stAddr.sun_path, sizeof stAddr.sun_path, "/proc/self/fd/%d/%s", iFolder,
                                    szWhole.c_str() + ulSlash + 1);
  int iResult = -1;
  // Stands when snprintf had to cut the name, so a shortened path is never used.
  int iError = ENAMETOOLONG;
  if (iLength > 0 && static_cast<size_t>(iLength) < sizeof stAddr.sun_path) {
    iResult = fn_iCall(stAddr);
    // Saved because close() may overwrite errno, which callers check for EINPROGRESS.
    iError = errno;
  }
  close(iFolder);
  errno = iError;
  return iResult;
}

} // namespace

int PLT_fn_iBindUnixSocket(int iSocket, const char *szPath) {
  return fn_iWithAddress(szPath, [iSocket](const sockaddr_un &stAddr) {
    return bind(iSocket, reinterpret_cast<const sockaddr *>(&stAddr), sizeof stAddr);
  });
}

int PLT_fn_iConnectUnixSocket(int iSocket, const char *szPath) {
  return fn_iWithAddress(szPath, [iSocket](const sockaddr_un &stAddr) {
    return connect(iSocket, reinterpret_cast<const sockaddr *>(&stAddr), sizeof stAddr);
  });
}
