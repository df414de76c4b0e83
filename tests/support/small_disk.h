// A small file system of its own (tmpfs) mounted on a folder of the test and filled but for a
// few kilobytes: a full disk for the writers under test. Mounting needs the right to mount
// (root, or CAP_SYS_ADMIN); without it the disk says why and the test skips.
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/statvfs.h>

struct TST_stSmallDisk {
  std::string sFolder; // where it is mounted
  std::string sWhyNot; // empty once mounted
  bool bMounted = false;

  TST_stSmallDisk() = default;
  TST_stSmallDisk(const TST_stSmallDisk &) = delete;
  TST_stSmallDisk &operator=(const TST_stSmallDisk &) = delete;
  ~TST_stSmallDisk() {
    if (bMounted) umount2(sFolder.c_str(), MNT_DETACH);
  }
  // Mounts a disk of lKilobytes on the existing folder sAt (its content is hidden until the end).
  bool fn_bMount(const std::string &sAt, long lKilobytes) {
    sFolder = sAt;
    const std::string sSize = "size=" + std::to_string(lKilobytes) + "k";
    if (mount("tmpfs", sAt.c_str(), "tmpfs", 0, sSize.c_str()) != 0) {
      sWhyNot = std::string("a tmpfs cannot be mounted here (") + std::strerror(errno) + ")";
      return false;
    }
    bMounted = true;
    return true;
  }
  // Fills the disk with a file until at most lFreeKilobytes stay free.
  bool fn_bFill(long lFreeKilobytes) {
    struct statvfs stFs {};
    if (statvfs(sFolder.c_str(), &stFs) != 0) return false;
    const long long llFree = static_cast<long long>(stFs.f_bavail) * static_cast<long long>(stFs.f_frsize);
    long long llFill = llFree - lFreeKilobytes * 1024LL;
    std::ofstream xOut(sFolder + "/filler", std::ios::binary | std::ios::app);
    const std::vector<char> a_c(4096, 0);
    for (; llFill > 0 && xOut; llFill -= static_cast<long long>(a_c.size()))
      xOut.write(a_c.data(), static_cast<std::streamsize>(std::min<long long>(llFill, a_c.size())));
    return true;
  }
};
