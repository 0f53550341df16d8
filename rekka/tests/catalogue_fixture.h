// Test fixture for the catalogue server as its clients meet it: a fresh
// registry folder with rekka registered by regsvr, a temporary folder for
// catalogue files, and database objects made only through CoCreateInstance.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "include/catalogue.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/tests/run_process.h"
#include "platform/com/tests/temp_config_dir.h"
#include "platform/com/variant.h"
#include "platform/storage/compound_file.h"
#include "platform/text/utf.h"
#include "rekka/tests/field_text.h"

namespace rekka::testing {

using vantrel::com::Ref;

// Runs a program with extra environment variables (no shell); exit status
// and combined output.
inline vantrel::testing::ProcessResult RunWithEnv(const std::vector<std::string>& args,
                                                  const std::vector<std::string>& extra_env) {
  // The extra variables go in front of the inherited ones: getenv usually returns the first match,
  // so an extra value wins over an inherited one of the same name.
  std::vector<std::string> env_strings = extra_env;
  for (char** e = environ; *e; ++e) env_strings.push_back(*e);
  // These pointers lead into env_strings, so they are taken only once that vector is complete; a
  // later push_back could move the strings and leave them dangling.
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  vantrel::testing::ProcessResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error share the one pipe, which keeps the child's messages in the
  // order it wrote them.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first argument has to be a path to the program.
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go before the loop below: while it is open, read never
  // reports end of file and the loop would hang.
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  // The output is drained before waitpid. A child that writes more than the pipe holds would
  // otherwise block on its write while the parent waits for its exit.
  while (rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (rc != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status, so exit_code then keeps the value ProcessResult
  // starts with.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

inline std::u16string W(const std::string& s) { return vantrel::text::Utf8ToUtf16(s); }

// Gives each test its own registration and folder; the helpers take bare file names and place them
// in that folder through PathOf.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto reg = vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
    ASSERT_EQ(reg.exit_code, 0) << reg.output;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "rekka-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name only after
    // this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error code the removal does not throw, so leftover files cannot fail a test.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    CoFreeUnusedLibraries();
  }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  // The helpers that return a value use EXPECT, because a fatal gtest assertion needs a void
  // function; a failure is recorded and the test goes on.
  Ref<ICatalogue> NewDatabase() {
    Ref<ICatalogue> db;
    EXPECT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICatalogue, db.PutVoid()),
              S_OK);
    return db;
  }
  // A database object attached to a new catalogue `name`.
  Ref<ICatalogue> NewCatalogue(const std::string& name = "test.rkc") {
    Ref<ICatalogue> db = NewDatabase();
    EXPECT_EQ(db->Create(W(PathOf(name)).c_str()), S_OK);
    return db;
  }
  Ref<ICatalogue> OpenCatalogue(const std::string& name = "test.rkc") {
    Ref<ICatalogue> db = NewDatabase();
    EXPECT_EQ(db->Open(W(PathOf(name)).c_str(), 0), S_OK);
    return db;
  }

  // Output of the independent reader for catalogue `name`.
  std::string Peer(const std::string& name, const std::vector<std::string>& field_names = {}) {
    std::vector<std::string> args{VANTREL_PYTHON, CATALOGUE_PEER, PathOf(name)};
    args.insert(args.end(), field_names.begin(), field_names.end());
    auto r = vantrel::testing::RunProcess(args);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.output;
  }

  std::string dir_;
  // As a member it is constructed before SetUp and destroyed after TearDown, so registration and
  // unloading both run with the registry folder in place.
  vantrel::testing::TempConfigDir config_;
};

inline HRESULT PutText(ICatalogueRecord* r, const char* name, const std::string& value) {
  VARIANT v = vantrel::com::MakeUtf8Variant(value);
  HRESULT hr = r->PutField(W(name).c_str(), &v);
  VariantClear(&v);
  return hr;
}

// An integer variant owns no memory, so unlike in PutText there is nothing to clear.
inline HRESULT PutInt(ICatalogueRecord* r, const char* name, int32_t value) {
  VARIANT v = vantrel::com::MakeInt32Variant(value);
  return r->PutField(W(name).c_str(), &v);
}

// Creates and saves a disc with the given fields (pairs of name and text).
inline HRESULT SaveDisc(ICatalogue* db, uint32_t id,
                        const std::vector<std::pair<std::string, std::string>>& fields) {
  // The record is a private copy until Save, so a field that fails leaves the catalogue without
  // this disc.
  Ref<ICatalogueRecord> r;
  HRESULT hr = db->CreateRecord(kRecordKindDisc, id, r.Put());
  if (FAILED(hr)) return hr;
  for (const auto& [name, value] : fields) {
    hr = PutText(r.Get(), name.c_str(), value);
    if (FAILED(hr)) return hr;
  }
  return r->Save();
}

// Bytes of one stream of a closed catalogue, read with the storage layer
// ("cd_data/7A0-" names a stream inside a storage). Empty when missing.
inline std::string StreamBytes(const std::string& file, const std::u16string& path) {
  vantrel::storage::StoragePtr storage;
  if (FAILED(vantrel::storage::OpenCompoundFile(file, &storage))) return {};
  std::u16string rest = path;
  // Each pass opens one storage and drops its name: "cd_data/7A0-" opens "cd_data" and leaves
  // "7A0-" as the stream name. A path without a slash skips the loop and names a stream at the top
  // level.
  for (size_t slash; (slash = rest.find(u'/')) != std::u16string::npos;) {
    vantrel::storage::StoragePtr inner;
    if (FAILED(storage->OpenStorage(rest.substr(0, slash), &inner))) return {};
    storage = inner;
    rest = rest.substr(slash + 1);
  }
  vantrel::storage::StreamPtr stream;
  if (FAILED(storage->OpenStream(rest, &stream))) return {};
  uint64_t size = 0;
  stream->Stat(&size);
  std::string bytes(size, '\0');
  uint32_t got = 0;
  stream->Read(bytes.data(), static_cast<uint32_t>(size), &got);
  // Cut to what was really read, so a short read does not pass off the zero filling as file
  // content.
  bytes.resize(got);
  return bytes;
}

// Replaces the content of one stream of a closed catalogue.
inline void ReplaceStream(const std::string& file, const std::u16string& path,
                          const std::string& bytes) {
  // A failing ASSERT returns from this helper only; the calling test continues with the stream
  // possibly unchanged.
  vantrel::storage::StoragePtr storage;
  ASSERT_EQ(vantrel::storage::OpenCompoundFile(file, &storage), S_OK);
  std::u16string rest = path;
  for (size_t slash; (slash = rest.find(u'/')) != std::u16string::npos;) {
    vantrel::storage::StoragePtr inner;
    ASSERT_EQ(storage->OpenStorage(rest.substr(0, slash), &inner), S_OK);
    storage = inner;
    rest = rest.substr(slash + 1);
  }
  vantrel::storage::StreamPtr stream;
  ASSERT_EQ(storage->CreateStream(rest, &stream), S_OK);
  ASSERT_EQ(stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr), S_OK);
}

// The stamp is the third word, at offset 8, after magic and version. A missing or short stream
// gives 0, which differs from the 1 of a new catalogue.
inline uint32_t RootStamp(const std::string& file) {
  std::string root = StreamBytes(file, u"root");
  if (root.size() < 12) return 0;
  uint32_t stamp;
  std::memcpy(&stamp, root.data() + 8, 4);
  return stamp;
}

// A disc the catalogue probe saved, as read back: its tag (its title, which
// each of its 15 track titles repeats), "torn" when its fields disagree,
// "missing" or "error".
inline std::string TagOf(ICatalogue* db, uint32_t id) {
  Ref<ICatalogueRecord> r;
  HRESULT hr = db->OpenRecord(kRecordKindDisc, id, 0, r.Put());
  if (hr == E_FAIL) return "missing";
  if (FAILED(hr)) return "error";
  std::string tag = GetText(r.Get(), "Title");
  for (int t = 1; t <= 15; ++t) {
    if (GetText(r.Get(), "Track" + std::to_string(t)) != tag + " track " + std::to_string(t)) return "torn";
  }
  return tag;
}

}  // namespace rekka::testing
