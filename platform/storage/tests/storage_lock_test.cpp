// Exclusive opening across real processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/storage/compound_file.h"
#include "platform/storage/tests/test_support.h"

namespace vantrel::storage {
namespace {

// Two pipes put the processes in step: the child reports through "ready" once it has tried to open
// the file, then keeps it open until a byte arrives on "release".
TEST(ExclusiveOpen, SecondOpenerInAnotherProcessIsRefusedUntilTheFirstCloses) {
  testing::TempDir dir;
  const std::string path = dir.File("locked.cfb");
  { StoragePtr root; ASSERT_EQ(CreateCompoundFile(path, &root), S_OK); }
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, which skips destructors. A normal return would run TempDir's
  // and delete the folder the parent is still using.
  if (child == 0) {
    StoragePtr root;
    char c = OpenCompoundFile(path, &root) == S_OK ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    if (::read(release[0], &c, 1) != 1) ::_exit(3);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  StoragePtr root;
  EXPECT_EQ(OpenCompoundFile(path, &root), STG_E_SHAREVIOLATION);
  EXPECT_EQ(root, nullptr);
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  // Waiting for the child's end guarantees that its descriptors are closed before the file is
  // opened again.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(OpenCompoundFile(path, &root), S_OK);
  // And the other way round: our open file keeps a child out.
  child = ::fork();
  // This child inherits the parent's open handle, yet its own open by path must still be refused.
  if (child == 0) {
    StoragePtr other;
    ::_exit(OpenCompoundFile(path, &other) == STG_E_SHAREVIOLATION ? 0 : 1);
  }
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

// A lock owned per process, such as a POSIX fcntl record lock, would let this second open through.
TEST(ExclusiveOpen, SecondOpenInTheSameProcessIsRefused) {
  testing::TempDir dir;
  const std::string path = dir.File("locked.cfb");
  StoragePtr first, second;
  ASSERT_EQ(CreateCompoundFile(path, &first), S_OK);
  EXPECT_EQ(OpenCompoundFile(path, &second), STG_E_SHAREVIOLATION);
  first.reset();
  EXPECT_EQ(OpenCompoundFile(path, &second), S_OK);
}

}  // namespace
}  // namespace vantrel::storage
