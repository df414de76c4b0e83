// Unix-domain sockets named by a path of any length. A socket's address holds at most 107
// bytes of path; a longer path is reached through its folder, held open for the call
// ("/proc/self/fd/<n>/<name>"), so a deep temporary folder works as well as a short one.
#pragma once

// Binds the socket to the path (a file left there by an earlier socket is the caller's to
// remove). 0, or -1 with errno; ENAMETOOLONG when even the file's own name with the folder's
// stand-in is too long for an address.
int PLT_fn_iBindUnixSocket(int iSocket, const char *szPath);
// Connects the socket to the path, as connect() does (a socket without blocking may give
// -1 with EINPROGRESS or EAGAIN). 0, or -1 with errno as for the bind.
int PLT_fn_iConnectUnixSocket(int iSocket, const char *szPath);
