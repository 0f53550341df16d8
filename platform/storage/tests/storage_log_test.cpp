// The write-ahead log beside an open file: what a killed process left in it
// is applied at the next open, and nothing that is not the file's own log is
// ever applied or written through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/storage/compound_file.h"
#include "platform/storage/tests/test_support.h"

namespace vantrel::storage::testing {
namespace {

// A file holding stream "s" with `bytes`, closed.
void MakeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  StoragePtr root;
  ASSERT_EQ(CreateCompoundFile(path, &root), S_OK);
  StreamPtr s;
  ASSERT_EQ(root->CreateStream(U16("s"), &s), S_OK);
  ASSERT_EQ(s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr), S_OK);
  ASSERT_EQ(root->Commit(), S_OK);
}

std::vector<uint8_t> StreamOf(const std::string& path) {
  StoragePtr root;
  StreamPtr s;
  std::vector<uint8_t> out;
  if (OpenCompoundFile(path, &root) != S_OK || root->OpenStream(U16("s"), &s) != S_OK) return {};
  EXPECT_EQ(ReadAll(s.get(), &out), S_OK);
  return out;
}

// Opens `path`, overwrites stream "s" with `bytes` and dies without
// closing: its writes are in the log only.
void RewriteAndDie(const std::string& path, const std::vector<uint8_t>& bytes, bool commit) {
  const pid_t child = fork();
  if (child == 0) {
    StoragePtr root;
    StreamPtr s;
    if (OpenCompoundFile(path, &root) != S_OK || root->OpenStream(U16("s"), &s) != S_OK) _exit(2);
    if (s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr) != S_OK) _exit(3);
    if (commit && root->Commit() != S_OK) _exit(4);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST(WriteAheadLog, WritesOfAKilledProcessAreAppliedAtTheNextOpenAndTheLogGoes) {
  TempDir dir;
  const std::string path = dir.File("a.cfb");
  MakeFile(path, Pattern(1, 9000));
  for (bool commit : {false, true}) {
    const auto bytes = Pattern(commit ? 3 : 2, 9000);
    RewriteAndDie(path, bytes, commit);
    // Nothing reached the file itself: another reader sees the old bytes.
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(StreamOf(path), bytes) << commit;
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(StreamOf(path), bytes) << commit;
  }
}

TEST(WriteAheadLog, AClosedFileNeedsNoLog) {
  TempDir dir;
  const std::string path = dir.File("a.cfb");
  MakeFile(path, Pattern(1, 100));
  {
    StoragePtr root;
    StreamPtr s;
    ASSERT_EQ(OpenCompoundFile(path, &root), S_OK);
    ASSERT_EQ(root->OpenStream(U16("s"), &s), S_OK);
    const auto bytes = Pattern(2, 5000);
    ASSERT_EQ(s->Write(bytes.data(), 5000, nullptr), S_OK);
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
  }
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  // The file alone holds the change.
  EXPECT_EQ(StreamOf(path), Pattern(2, 5000));
}

// What may lie under the log's name that is no log of this file.
TEST(WriteAheadLog, WhatIsNotTheFilesOwnLogIsNeverAppliedNorWrittenThrough) {
  struct Case {
    const char* what;
    HRESULT open;  // of the file
    bool kept;     // the thing under the log's name is still there
  };
  const Case cases[] = {
      {"link", STG_E_ACCESSDENIED, true},       {"folder", STG_E_ACCESSDENIED, true},
      {"stranger", STG_E_ACCESSDENIED, true},   {"replaced", S_OK, false},
      {"cut header", S_OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("a.cfb"), log = path + "-wal", target = dir.File("target");
    MakeFile(path, Pattern(1, 9000));
    const std::string what = c.what;
    if (what == "link") {
      WriteFileBytes(target, Pattern(9, 10));
      ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
    } else if (what == "folder") {
      std::filesystem::create_directory(log);
    } else if (what == "stranger" || what == "replaced" || what == "cut header") {
      RewriteAndDie(path, Pattern(2, 9000), true);
      if (what == "stranger") {
        ASSERT_EQ(chown(log.c_str(), 4321, 4321), 0);
      }
      if (what == "cut header") std::filesystem::resize_file(log, 20);
      if (what == "replaced") {
        // Another file takes the name, as a compacted copy does.
        MakeFile(dir.File("copy"), Pattern(1, 9000));
        std::filesystem::rename(dir.File("copy"), path);
      }
    }
    StoragePtr root;
    EXPECT_EQ(OpenCompoundFile(path, &root), c.open);
    if (c.open == S_OK) {
      StreamPtr s;
      ASSERT_EQ(root->OpenStream(U16("s"), &s), S_OK);
      std::vector<uint8_t> bytes;
      ASSERT_EQ(ReadAll(s.get(), &bytes), S_OK);
      EXPECT_EQ(bytes, Pattern(1, 9000));
      // Writing makes a log of the file's own.
      ASSERT_EQ(s->Write("x", 1, nullptr), S_OK);
      root.reset();
      s.reset();
    }
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(log)), c.kept);
    if (what == "link") {
      EXPECT_EQ(ReadFileBytes(target), Pattern(9, 10));
    }
  }
}

}  // namespace
}  // namespace vantrel::storage::testing
