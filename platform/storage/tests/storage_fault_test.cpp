// Interrupted writes: every operation is cut off after N sector writes, for
// every N until it completes, through both seams. After each cut the file
// must open, pass the structural check, keep every other stream intact, and
// show the changed element either as before or as after the operation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/storage/compound_file.h"
#include "platform/storage/tests/file_check.h"
#include "platform/storage/tests/test_support.h"

namespace vantrel::storage {
namespace {

using testing::Pattern;
using testing::TempDir;
using testing::U16;

using Snapshot = std::map<std::string, std::string>;  // path -> "size crc" or "D"

// Each dumped line has two lead characters, then the path, then an optional space and details. Two
// lead characters followed by "box/sib1 6000 1234abcd" become key "box/sib1" with value "6000
// 1234abcd"; a line with no further space is stored as "D". Paths must hold no spaces, or the key
// would be cut short.
Snapshot Take(Storage* root) {
  std::vector<std::string> lines;
  EXPECT_EQ(testing::DumpTree(root, "", &lines), S_OK);
  Snapshot snap;
  for (const std::string& l : lines) {
    const size_t a = l.find(' ', 2);
    snap[l.substr(2, a == std::string::npos ? std::string::npos : a - 2)] =
        a == std::string::npos ? "D" : l.substr(a + 1);
  }
  return snap;
}

// With create set, the element is made and then filled, two steps a cut can fall between.
// Otherwise the bytes are appended, so a scenario's final size is the setup size plus this one:
// 50000 + 30000 = 80000 for GrowRegular.
HRESULT WriteStream(Storage* s, const std::string& name, const std::vector<uint8_t>& bytes, bool create) {
  StreamPtr stream;
  HRESULT hr = create ? s->CreateStream(U16(name), &stream) : s->OpenStream(U16(name), &stream);
  if (FAILED(hr)) return hr;
  if (!create && FAILED(hr = stream->Seek(0, SeekOrigin::End, nullptr))) return hr;
  return stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
}

HRESULT Resize(Storage* s, const std::string& name, uint64_t size) {
  StreamPtr stream;
  if (HRESULT hr = s->OpenStream(U16(name), &stream); FAILED(hr)) return hr;
  return stream->SetSize(size);
}

// The setup runs once and the operation runs again on a fresh copy for each cut, so an operation
// must not keep state between calls.
struct Scenario {
  const char* name;
  std::function<void(Storage*)> setup;       // builds the file before the operation
  // Must pass on the storage's own result: the sweep takes S_OK as completion and STG_E_WRITEFAULT
  // as a cut, and fails on anything else.
  std::function<HRESULT(Storage*)> operation;
  // Top-level names only; naming a storage covers everything below it.
  std::set<std::string> touched;               // elements allowed to differ (as before, after or between steps)
};

// Each sibling gets its own pattern argument, so that data ending up in the wrong stream can show
// in the snapshot.
void Siblings(Storage* root, int count, size_t size) {
  for (int i = 0; i < count; ++i) ASSERT_EQ(WriteStream(root, "sib" + std::to_string(i), Pattern(i, size), true), S_OK);
}

// Sizes are chosen around the 4096-byte mini stream cutoff: GrowMini ends at 3100 and stays below
// it, MiniToRegular goes from 3000 to 9000, RegularToMini from 9000 to 1000. MiniFatGrowth uses
// 120 of the 128 entries in one mini FAT sector, and 2000 bytes need 32 more. CreateStream starts
// with 64 directory entries including the root, exactly 16 sectors of four.
std::vector<Scenario> Scenarios() {
  return {
      {"GrowRegular", [](Storage* r) { Siblings(r, 5, 700); ASSERT_EQ(WriteStream(r, "t", Pattern(1, 50000), true), S_OK); },
       [](Storage* r) { return WriteStream(r, "t", Pattern(2, 30000), false); }, {"t"}},
      {"ShrinkRegular", [](Storage* r) { Siblings(r, 5, 5000); ASSERT_EQ(WriteStream(r, "t", Pattern(1, 80000), true), S_OK); },
       [](Storage* r) { return Resize(r, "t", 9000); }, {"t"}},
      {"GrowMini", [](Storage* r) { Siblings(r, 40, 200); ASSERT_EQ(WriteStream(r, "t", Pattern(1, 100), true), S_OK); },
       [](Storage* r) { return WriteStream(r, "t", Pattern(2, 3000), false); }, {"t"}},
      {"MiniToRegular", [](Storage* r) { Siblings(r, 6, 300); ASSERT_EQ(WriteStream(r, "t", Pattern(1, 3000), true), S_OK); },
       [](Storage* r) { return WriteStream(r, "t", Pattern(2, 6000), false); }, {"t"}},
      {"RegularToMini", [](Storage* r) { Siblings(r, 6, 300); ASSERT_EQ(WriteStream(r, "t", Pattern(1, 9000), true), S_OK); },
       [](Storage* r) { return Resize(r, "t", 1000); }, {"t"}},
      {"RemoveStream", [](Storage* r) { Siblings(r, 30, 100); ASSERT_EQ(WriteStream(r, "sib15x", Pattern(1, 20000), true), S_OK); },
       [](Storage* r) { return r->DestroyElement(u"sib15x"); }, {"sib15x"}},
      {"RemoveInnerNode", [](Storage* r) { Siblings(r, 60, 100); },
       [](Storage* r) { return r->DestroyElement(u"sib31"); }, {"sib31"}},
      {"RemoveStorage",
       [](Storage* r) {
         Siblings(r, 10, 100);
         StoragePtr s;
         ASSERT_EQ(r->CreateStorage(u"box", &s), S_OK);
         // At 6000 bytes each child has a regular sector chain of its own, so removing the box has
         // ten chains to release besides the entries.
         Siblings(s.get(), 10, 6000);
       },
       [](Storage* r) { return r->DestroyElement(u"box"); }, {"box"}},
      {"CreateStream", [](Storage* r) { Siblings(r, 63, 50); },
       [](Storage* r) { return WriteStream(r, "new", Pattern(5, 7000), true); }, {"new"}},
      {"ReplaceStream", [](Storage* r) { Siblings(r, 8, 50); ASSERT_EQ(WriteStream(r, "t", Pattern(1, 9000), true), S_OK); },
       [](Storage* r) { return WriteStream(r, "t", Pattern(2, 300), true); }, {"t"}},
      {"MiniFatGrowth", [](Storage* r) { Siblings(r, 15, 500); },  // 15 * 8 mini sectors: the first mini FAT sector is nearly full
       [](Storage* r) { return WriteStream(r, "new", Pattern(5, 2000), true); }, {"new"}},
  };
}

// How a cut file must look: opens, checks, untouched elements unchanged, a
// touched element as before, as after, or (for a new stream) empty.
void ExpectConsistent(const std::string& path, const Snapshot& before, const Snapshot& after,
                      const std::set<std::string>& touched, const std::string& where) {
  // Only check.ok is required here. Leaked sectors are tolerated after a cut, while the uncut run
  // in FaultSweep must leave none.
  const testing::FileCheck check = testing::CheckFile(path);
  ASSERT_TRUE(check.ok) << where << ": " << check.error;
  StoragePtr root;
  ASSERT_EQ(OpenCompoundFile(path, &root), S_OK) << where;
  const Snapshot now = Take(root.get());
  // The union of all three snapshots, so an element that vanished or appeared unexpectedly is
  // compared too, not just those still present.
  std::set<std::string> keys;
  for (auto* snap : {&before, &after, &now})
    for (auto& [k, v] : *snap) keys.insert(k);
  for (const std::string& key : keys) {
    // "box/sib3" gives "box"; a key without a slash gives itself, because substr accepts npos as
    // the length.
    std::string top = key.substr(0, key.find('/'));
    // A missing element reads as "-", which differs from both "D" and a size with its checksum, so
    // absence compares like any other state.
    auto get = [&key](const Snapshot& s) { auto it = s.find(key); return it == s.end() ? std::string("-") : it->second; };
    if (!touched.count(top)) {
      ASSERT_EQ(get(now), get(before)) << where << ": " << key;
      continue;
    }
    if (key != top) continue;  // the contents of a touched storage go with it
    const std::string v = get(now);
    // The third value is an empty stream, as left by a cut between creating and writing: "new" is
    // "-" before and 7000 bytes after, and may be empty in between.
    EXPECT_TRUE(v == get(before) || v == get(after) || v == "0 00000000") << where << ": " << key << " is " << v;
  }
}

class FaultSweep : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultSweep, EveryCutLeavesAConsistentFile) {
  const Scenario& sc = GetParam();
  TempDir dir;
  const std::string base = dir.File("base.cfb"), work = dir.File("work.cfb");
  Snapshot before, after;
  {
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(base, &root), S_OK);
    sc.setup(root.get());
    before = Take(root.get());
  }
  {
    // copy_file throws if the target exists, so each pass has to remove the work file before the
    // next one copies.
    std::filesystem::copy_file(base, work);
    StoragePtr root;
    ASSERT_EQ(OpenCompoundFile(work, &root), S_OK);
    ASSERT_EQ(sc.operation(root.get()), S_OK);
    after = Take(root.get());
    // Closes the file before the structural check reads it from disk.
    root.reset();
    const testing::FileCheck check = testing::CheckFile(work);
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.leaked_sectors + check.leaked_mini + check.overlong_chains, 0u);
    std::filesystem::remove(work);
  }
  bool completed = false;
  uint64_t n = 0;
  // The bound keeps the sweep finite if the operation never completes; the check after the loop
  // then fails.
  for (; !completed && n < 5000; ++n) {
    std::filesystem::copy_file(base, work);
    {
      StoragePtr root;
      OpenOptions options;
      options.fail_after_sector_writes = n;
      ASSERT_EQ(OpenCompoundFile(work, &root, options), S_OK);
      HRESULT hr = sc.operation(root.get());
      ASSERT_TRUE(hr == S_OK || hr == STG_E_WRITEFAULT) << "N=" << n << " hr=" << std::hex << hr;
      completed = hr == S_OK;
      if (!completed) {
        // The open file refuses further work after the fault.
        std::vector<ElementInfo> items;
        EXPECT_EQ(root->Enumerate(&items), STG_E_WRITEFAULT);
      }
    }
    ExpectConsistent(work, before, after, sc.touched, std::string(sc.name) + " N=" + std::to_string(n));
    // A fatal assertion inside ExpectConsistent returns only from that function, so the sweep has
    // to stop itself. Mismatches on touched elements are non-fatal and let it go on to the next N.
    if (HasFatalFailure()) return;
    std::filesystem::remove(work);
  }
  EXPECT_TRUE(completed);
  // n is also incremented after the completing pass. An operation that completes at N=0 ends with
  // n at 1 and fails here, so at least one real cut is required.
  EXPECT_GT(n, 1u);
}

// The scenario name becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Operations, FaultSweep, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& p) { return std::string(p.param.name); });

// FAT growth past the header's 109 FAT sectors: the first DIFAT sector is
// added in the middle of the operation.
TEST(FaultSweepLarge, FatGrowthIntoTheFirstDifatSector) {
  TempDir dir;
  const std::string base = dir.File("base.cfb"), work = dir.File("work.cfb");
  Snapshot before, after;
  {
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(base, &root), S_OK);
    Siblings(root.get(), 3, 300);
    // The FAT grows 8 sectors at a time; 105 cover 13440 sectors, and the
    // next step needs the first DIFAT sector. Fill to just below that.
    ASSERT_EQ(WriteStream(root.get(), "bulk", Pattern(1, 13290 * 512), true), S_OK);
    before = Take(root.get());
  }
  ASSERT_EQ(testing::CheckFile(base).difat_sectors, 0u);
  // 13290 data sectors and 105 FAT sectors make 13395; 60 more give 13455, past the 13440 covered.
  // The next step to 113 FAT sectors exceeds the 109 header slots.
  auto operation = [](Storage* r) { return WriteStream(r, "t", Pattern(2, 60 * 512), true); };
  {
    std::filesystem::copy_file(base, work);
    StoragePtr root;
    ASSERT_EQ(OpenCompoundFile(work, &root), S_OK);
    ASSERT_EQ(operation(root.get()), S_OK);
    after = Take(root.get());
    root.reset();
    const testing::FileCheck check = testing::CheckFile(work);
    ASSERT_TRUE(check.ok) << check.error;
    // Proves the uncut operation really crosses the boundary; without it the sweep could pass
    // without ever adding a DIFAT sector.
    ASSERT_EQ(check.difat_sectors, 1u);
    std::filesystem::remove(work);
  }
  bool completed = false;
  for (uint64_t n = 0; !completed && n < 1000; ++n) {
    std::filesystem::copy_file(base, work);
    {
      StoragePtr root;
      OpenOptions options;
      options.fail_after_sector_writes = n;
      ASSERT_EQ(OpenCompoundFile(work, &root, options), S_OK);
      HRESULT hr = operation(root.get());
      ASSERT_TRUE(hr == S_OK || hr == STG_E_WRITEFAULT);
      completed = hr == S_OK;
    }
    ExpectConsistent(work, before, after, {"t"}, "N=" + std::to_string(n));
    if (HasFatalFailure()) return;
    std::filesystem::remove(work);
  }
  EXPECT_TRUE(completed);
}

// The environment seam ends a real process in the middle of its writes.
TEST(CrashSeam, ChildKilledMidWriteLeavesOtherStreamsReadable) {
  TempDir dir;
  const std::string base = dir.File("base.cfb");
  Snapshot before;
  {
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(base, &root), S_OK);
    Siblings(root.get(), 20, 3000);
    ASSERT_EQ(WriteStream(root.get(), "t", Pattern(1, 2000), true), S_OK);
    before = Take(root.get());
  }
  // A child that may write freely gives the state after both operations.
  auto run_child = [&](const std::string& work, long limit) {
    pid_t child = ::fork();
    if (child == 0) {
      // Set in the child only, so the parent's own opens stay unlimited. A negative limit leaves
      // the variable unset.
      if (limit >= 0) ::setenv("VANTREL_STORAGE_CRASH_AFTER_WRITES", std::to_string(limit).c_str(), 1);
      StoragePtr root;
      // Each step has its own exit code, so a failure tells which one it was. _exit skips the exit
      // handlers and destructors inherited from the parent, including that of the TempDir the
      // parent still uses.
      if (FAILED(OpenCompoundFile(work, &root))) ::_exit(2);
      if (FAILED(WriteStream(root.get(), "t", Pattern(2, 9000), false))) ::_exit(3);
      if (FAILED(root->DestroyElement(u"sib3"))) ::_exit(4);
      ::_exit(0);
    }
    int status = 0;
    // A child ended by a signal also gives -1, which the caller's assertions reject, so a genuine
    // crash is not mistaken for a planned cut.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
  Snapshot after;
  {
    const std::string work = dir.File("free.cfb");
    std::filesystem::copy_file(base, work);
    ASSERT_EQ(run_child(work, -1), 0);
    StoragePtr root;
    ASSERT_EQ(OpenCompoundFile(work, &root), S_OK);
    after = Take(root.get());
  }
  // 86 is the status the loop takes to mean that the child was stopped at its limit; starting with
  // it lets the first pass run.
  int status = 86;
  long n = 0;
  for (; status == 86 && n < 500; ++n) {
    const std::string work = dir.File("work" + std::to_string(n) + ".cfb");
    std::filesystem::copy_file(base, work);
    status = run_child(work, n);
    ASSERT_TRUE(status == 86 || status == 0) << "N=" << n << " status " << status;
    // Each element is judged by itself, so a cut between the two operations passes with "t"
    // already grown and "sib3" still present.
    ExpectConsistent(work, before, after, {"t", "sib3"}, "crash N=" + std::to_string(n));
    if (HasFatalFailure()) return;
    std::filesystem::remove(work);
  }
  EXPECT_EQ(status, 0);
  // Requires at least five cut runs, N=0 to 4, before the one that completes.
  EXPECT_GT(n, 5);
  EXPECT_EQ(after.count("sib3"), 0u);
}

}  // namespace
}  // namespace vantrel::storage
