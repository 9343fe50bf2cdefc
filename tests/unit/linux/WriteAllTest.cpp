// Writing to a reader that went away: EPIPE to report, and the process's
// own SIGPIPE disposition, mask and pending signals as they were.
#include "WriteAll.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

TEST(WriteAll, AGoneReaderIsEpipeAndLeavesSigpipeAsItWas) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(Platform::WriteAll(ends[1], "lost"), EPIPE);
  close(ends[1]);

  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "SIGPIPE ignored for the whole process";
  sigset_t mask, pending;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&mask, SIGPIPE));
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(WriteAll, EveryByteReachesAReader) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(Platform::WriteAll(ends[1], "two\r\nlines\r\n"), 0);
  close(ends[1]);
  char bytes[32] = {};
  EXPECT_EQ(read(ends[0], bytes, sizeof bytes), 12);
  EXPECT_STREQ(bytes, "two\r\nlines\r\n");
  close(ends[0]);
}

}  // namespace
