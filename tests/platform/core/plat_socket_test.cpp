// Unix sockets named by paths of any length: a path that fits an address, one far longer
// (reached through its folder), and a file name that even so cannot fit.
#include "platform/plat_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/test_folder.h"

namespace {

TEST(UnixSocket, APathOfAnyLengthIsBoundAndConnectedAndATooLongNameIsRefused) {
  const std::string szFolder = TST_fn_szFreshFolder("sock_");
  // The loop goes on until the path holds at least 300 characters, well beyond the 108 bytes that
  // a Linux socket address has for one.
  std::string szDeep = szFolder + "/deep";
  while (szDeep.size() < 300) szDeep += "/a-folder-of-a-long-path";
  std::filesystem::create_directories(szDeep);
  struct stCase {
    std::string szPath;
    int iError; // 0: bound and connected
  };
  // A file name of 100 characters is legal on common Linux file systems, so ENAMETOOLONG in the
  // last case comes from the room in the socket address.
  const stCase a_stCases[] = {
      {TST_fn_szShortFolder() + "/s", 0},
      {szDeep + "/s", 0},
      {szDeep + "/" + std::string(100, 'n'), ENAMETOOLONG},
  };
  for (const stCase &st : a_stCases) {
    SCOPED_TRACE(st.szPath);
    const int iListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int iCall = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(iListen, 0);
    ASSERT_GE(iCall, 0);
    if (st.iError == 0) {
      ASSERT_EQ(PLT_fn_iBindUnixSocket(iListen, st.szPath.c_str()), 0) << std::strerror(errno);
      // A bind that shortened the path wrongly could succeed and leave the socket elsewhere, so
      // the full path is looked up.
      EXPECT_TRUE(std::filesystem::exists(st.szPath)); // at the path itself
      ASSERT_EQ(listen(iListen, 1), 0);
      ASSERT_EQ(PLT_fn_iConnectUnixSocket(iCall, st.szPath.c_str()), 0) << std::strerror(errno);
      // One thread can play both ends: the connection waits in the backlog of 1 until accept takes
      // it.
      const int iAnswer = accept(iListen, nullptr, nullptr);
      ASSERT_GE(iAnswer, 0);
      const char cSent = 'Z';
      char cGot = 0;
      EXPECT_EQ(send(iCall, &cSent, 1, 0), 1);
      EXPECT_EQ(recv(iAnswer, &cGot, 1, 0), 1);
      EXPECT_EQ(cGot, cSent);
      close(iAnswer);
    } else {
      // Cleared first, so that a value left by an earlier call cannot pass for this one's error.
      errno = 0;
      EXPECT_EQ(PLT_fn_iBindUnixSocket(iListen, st.szPath.c_str()), -1);
      EXPECT_EQ(errno, st.iError);
      errno = 0;
      EXPECT_EQ(PLT_fn_iConnectUnixSocket(iCall, st.szPath.c_str()), -1);
      EXPECT_EQ(errno, st.iError);
    }
    close(iCall);
    close(iListen);
  }
}

} // namespace
