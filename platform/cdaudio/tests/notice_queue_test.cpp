#include "platform/cdaudio/notice_queue.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

namespace vantrel::cdaudio {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(NoticeQueue, NoticesPostedElsewhereAreDrainedInOrderOnTheOwnerThread) {
  NoticeQueue queue;
  ASSERT_GE(queue.fd(), 0);
  EXPECT_FALSE(Readable(queue.fd()));
  std::thread poster([&] {
    for (uint32_t i = 1; i <= 3; ++i) queue.Post({i, i * 10});
  });
  poster.join();
  EXPECT_TRUE(Readable(queue.fd()));
  std::vector<uint32_t> codes;
  const std::thread::id owner = std::this_thread::get_id();
  EXPECT_EQ(queue.Drain([&](const Notice& n) {
              EXPECT_EQ(std::this_thread::get_id(), owner);
              codes.push_back(n.code);
            }),
            3u);
  EXPECT_EQ(codes, (std::vector<uint32_t>{10, 20, 30}));
  EXPECT_FALSE(Readable(queue.fd()));
  EXPECT_FALSE(queue.WaitFor(std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace vantrel::cdaudio
