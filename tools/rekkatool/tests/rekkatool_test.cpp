// rekkatool as scripts use it: commands, output forms, exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "rekka/tests/catalogue_fixture.h"

namespace rekka::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class RekkatoolTest : public CatalogueTest {
 public:
  vantrel::testing::ProcessResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), REKKATOOL_PATH);
    if (args.size() > 2) args[2] = PathOf(args[2]);
    return vantrel::testing::RunProcess(args);
  }
  void Run(std::vector<std::string> args) { Ok(std::move(args)); }
  std::string Ok(std::vector<std::string> args) {
    auto r = Tool(args);
    EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.output;
    return r.output;
  }
};

TEST_F(RekkatoolTest, PutGetShowListAndLookup) {
  Ok({"create", "my.rkc"});
  Ok({"put", "my.rkc", "1502fb03", "Artist", "Some Artist"});
  Ok({"put", "my.rkc", "1502fb03", "TrackCount", "12", "--int"});
  Ok({"put", "my.rkc", "1502fb03", "Track3", "Third \"one\""});
  Ok({"put", "my.rkc", "1502fb03", "Mystery", "x"});
  Ok({"put", "my.rkc", "15020001", "Artist", "SOME ARTIST"});
  Ok({"put", "my.rkc", "global", "General\\SkipTime", "20", "--int"});
  EXPECT_EQ(Ok({"get", "my.rkc", "1502fb03", "TrackCount"}), "12\n");
  EXPECT_EQ(Ok({"get", "my.rkc", "1502fb03", "Track3", "--json"}),
            "{\"id\": \"1502fb03\", \"field\": \"Track3\", \"value\": \"Third \\\"one\\\"\"}\n");
  // Names the system uses are shown by name, others by hash.
  EXPECT_EQ(Ok({"show", "my.rkc", "1502fb03"}),
            "Artist\tSome Artist\nTrackCount\t12\nTrack3\tThird \"one\"\n#49e6d4dd\tx\n");
  EXPECT_EQ(Ok({"show", "my.rkc", "global", "--json"}),
            "{\"id\": \"global\", \"fields\": [{\"name\": \"General\\\\SkipTime\", \"hash\": "
            "\"3ca913c0\", \"type\": \"int\", \"value\": 20}]}\n");
  // Both discs share bucket 150-, in the order of their last save.
  EXPECT_EQ(Ok({"list", "my.rkc"}), "1502fb03\tSome Artist\t\n15020001\tSOME ARTIST\t\n");
  EXPECT_EQ(Ok({"lookup", "my.rkc", "Artist", "--json"}),
            "{\"Artist\": [{\"value\": \"Some Artist\", \"discs\": [\"1502fb03\", \"15020001\"]}]}\n");
  Ok({"delete-field", "my.rkc", "1502fb03", "Mystery"});
  Ok({"delete", "my.rkc", "15020001"});
  EXPECT_EQ(Ok({"list", "my.rkc", "--json"}),
            "[{\"id\": \"1502fb03\", \"artist\": \"Some Artist\", \"title\": \"\"}]\n");
  EXPECT_THAT(Ok({"info", "my.rkc"}), HasSubstr("time stamp  8\ndiscs       1\nbuckets     1\n"));
  auto json = vantrel::testing::RunProcess(
      {VANTREL_PYTHON, "-c",
       "import json,subprocess,sys; d=json.loads(subprocess.check_output(sys.argv[1:]));"
       "print(d['time_stamp'], d['discs'][0]['id'], [f['name'] for f in d['discs'][0]['fields']])",
       REKKATOOL_PATH, "export", PathOf("my.rkc")});
  EXPECT_EQ(json.output, "8 1502fb03 ['Artist', 'TrackCount', 'Track3']\n");
}

TEST_F(RekkatoolTest, ErrorsGiveMessagesAndExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  Ok({"create", "my.rkc"});
  const Case cases[] = {
      {{"create", "my.rkc"}, 1, "already exists"},
      {{"info", "none.rkc"}, 1, "no such file"},
      {{"show", "my.rkc", "xyz"}, 2, "not a record id"},
      {{"show", "my.rkc", "0"}, 2, "not a record id"},
      {{"show", "my.rkc", "12345678"}, 1, "no disc 12345678"},
      {{"get", "my.rkc", "global", "Nothing"}, 1, "has no field Nothing"},
      {{"put", "my.rkc", "12345678", "TrackCount", "twelve", "--int"}, 2, "not a 32-bit integer"},
      {{"delete", "my.rkc", "global"}, 2, "cannot be deleted"},
      {{"frob", "my.rkc"}, 2, "unknown command frob"},
      {{"list", "my.rkc", "--colour"}, 2, "unknown option --colour"},
      {{"get", "my.rkc", "global"}, 2, "usage: rekkatool get"},
  };
  for (const Case& c : cases) {
    auto r = Tool(c.args);
    EXPECT_EQ(r.exit_code, c.status) << c.args[0] << ": " << r.output;
    EXPECT_THAT(r.output, HasSubstr(c.message));
  }
}

TEST_F(RekkatoolTest, CheckReportsDamageWithoutChangingAnything) {
  Ok({"create", "my.rkc"});
  Ok({"put", "my.rkc", "7a000001", "Artist", "A"});
  Ok({"put", "my.rkc", "7a000002", "Artist", "B"});
  Ok({"put", "my.rkc", "01000001", "Artist", "C"});
  Ok({"lookup", "my.rkc", "Artist"});
  EXPECT_THAT(Ok({"check", "my.rkc"}), HasSubstr("ok: 3 discs in 2 buckets"));
  std::string bucket = StreamBytes(PathOf("my.rkc"), u"cd_data/7A0-");
  ReplaceStream(PathOf("my.rkc"), u"cd_data/7A0-", bucket.substr(0, bucket.size() - 2));
  std::string before = StreamBytes(PathOf("my.rkc"), u"root");
  auto r = Tool({"check", "my.rkc"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.output, HasSubstr("damage: bucket 7A0-: record 1 (7a000002): record form ends early"));
  EXPECT_THAT(r.output, HasSubstr("DAMAGED"));
  r = Tool({"check", "my.rkc", "--json"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.output, HasSubstr("\"ok\": false"));
  EXPECT_EQ(StreamBytes(PathOf("my.rkc"), u"root"), before);
}

// --quick looks at the structure only (what the browser's open looks at):
// a bucket cut inside its directory is damage to it, a record form that
// ends early is not.
TEST_F(RekkatoolTest, QuickCheckSeesTheStructureNotTheRecords) {
  Ok({"create", "my.rkc"});
  Ok({"put", "my.rkc", "7a000001", "Artist", "A"});
  Ok({"put", "my.rkc", "7a000002", "Artist", "B"});
  const std::string bucket = StreamBytes(PathOf("my.rkc"), u"cd_data/7A0-");
  struct Case {
    size_t keep;
    int quick_status;
  } const cases[] = {{bucket.size() - 2, 0}, {20, 1}};
  for (const Case& c : cases) {
    ReplaceStream(PathOf("my.rkc"), u"cd_data/7A0-", bucket.substr(0, c.keep));
    auto quick = Tool({"check", "my.rkc", "--quick"});
    EXPECT_EQ(quick.exit_code, c.quick_status) << c.keep << ": " << quick.output;
    EXPECT_EQ(Tool({"check", "my.rkc"}).exit_code, 1) << c.keep;
  }
  EXPECT_THAT(Tool({"check", "my.rkc", "--quick"}).output, HasSubstr("bucket 7A0-: header or directory"));
}

// The caches the pages leave (the artist table, the disc list) are checked
// too: a stale one is only a note, a current one cut short is damage.
TEST_F(RekkatoolTest, CheckTellsStaleCachesFromDamagedOnes) {
  Ok({"create", "my.rkc"});
  Ok({"put", "my.rkc", "7a000001", "Artist", "Abba"});
  Ok({"put", "my.rkc", "01000001", "Artist", "Beck"});
  EXPECT_EQ(vantrel::testing::RunProcess({REKKATOOL_PATH, "page", "rekka:" + PathOf("my.rkc") + "?alpha=A"}).exit_code, 0);
  std::string checked = Ok({"check", "my.rkc"});
  EXPECT_THAT(checked, HasSubstr("ok: 2 discs in 2 buckets, 0 attachments, 1 lookup tables"));
  EXPECT_THAT(checked, Not(HasSubstr("stale")));
  const std::string list = StreamBytes(PathOf("my.rkc"), u"disc_list");
  ASSERT_GT(list.size(), 8u);
  ReplaceStream(PathOf("my.rkc"), u"disc_list", list.substr(0, list.size() - 2));
  auto r = Tool({"check", "my.rkc"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.output, HasSubstr("disc_list: current list"));
  Ok({"put", "my.rkc", "01000001", "Title", "Odelay"});
  checked = Ok({"check", "my.rkc"});
  EXPECT_THAT(checked, HasSubstr("disc_list: stale, rebuilt at its next use"));
  EXPECT_THAT(checked, HasSubstr("lookup_Artist: stale, rebuilt at its next use"));
}

// Standard output and standard error apart, each into a file.
struct SplitResult {
  int exit_code = -1;
  std::string out, err;
};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

SplitResult RunSplit(const std::vector<std::string>& args, const std::string& folder) {
  const std::string out = folder + "/stdout", err = folder + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  SplitResult r;
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.out = FileText(out);
  r.err = FileText(err);
  return r;
}

// Twelve discs of one track in four buckets; bucket 7A0- is then damaged.
// Every reading command gives the other discs, names the bucket on
// standard error and ends with 1: its output is incomplete.
TEST_F(RekkatoolTest, ReadingCommandsReadAroundADamagedBucket) {
  std::string xmcd;
  const std::vector<std::string> sound = {"01000001", "01000002", "01000003", "02000001", "02000002",
                                          "02000003", "03000001", "03000002", "03000003"};
  std::vector<std::string> ids = sound;
  for (const char* id : {"7a000001", "7a000002", "7a000003"}) ids.push_back(id);
  for (const std::string& id : ids) {
    xmcd += "# xmcd\nDISCID=" + id + "\nDTITLE=Band " + id + " / Album " + id + "\nTTITLE0=Song\n.\n";
  }
  {
    std::ofstream(PathOf("discs.xmcd")) << xmcd;
  }
  Ok({"create", "base.rkc"});
  Ok({"import-xmcd", "base.rkc", "--category", "rock", PathOf("discs.xmcd")});
  const std::string bucket = StreamBytes(PathOf("base.rkc"), u"cd_data/7A0-");
  struct Damage {
    const char* name;
    size_t keep;
    bool info_sees_it;  // info reads the directories, not the records
  } const damages[] = {
      {"cut inside the directory", 20, true},
      {"last record cut short", bucket.size() - 2, false},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::filesystem::copy_file(PathOf("base.rkc"), PathOf("my.rkc"),
                               std::filesystem::copy_options::overwrite_existing);
    ReplaceStream(PathOf("my.rkc"), u"cd_data/7A0-", bucket.substr(0, d.keep));
    std::filesystem::remove_all(PathOf("out"));
    const std::string cat = PathOf("my.rkc");
    struct Command {
      std::vector<std::string> args;
      std::string written;  // a file or folder the command writes, else its output
    } const commands[] = {
        {{"list", cat}, ""},
        {{"list", cat, "--json"}, ""},
        {{"export", cat}, ""},
        {{"export-csv", cat, PathOf("all.csv")}, PathOf("all.csv")},
        {{"export-xmcd", cat, PathOf("out")}, PathOf("out")},
    };
    for (const Command& c : commands) {
      SCOPED_TRACE(c.args[0] + (c.args.size() > 2 ? " " + c.args[2] : ""));
      std::vector<std::string> args = c.args;
      args.insert(args.begin(), REKKATOOL_PATH);
      const SplitResult r = RunSplit(args, dir_);
      EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
      EXPECT_THAT(r.err, HasSubstr("7A0-"));
      std::string written = r.out;
      if (c.written == PathOf("all.csv")) written = FileText(c.written);
      for (const std::string& id : sound) {
        if (c.written == PathOf("out")) {
          EXPECT_TRUE(std::filesystem::exists(PathOf("out/rock/" + id))) << id;
        } else {
          EXPECT_THAT(written, HasSubstr(id));
        }
      }
      EXPECT_THAT(written, Not(HasSubstr("7a000003")));
    }
    std::vector<std::string> info{REKKATOOL_PATH, "info", cat};
    const SplitResult r = RunSplit(info, dir_);
    EXPECT_EQ(r.exit_code, d.info_sees_it ? 1 : 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(d.info_sees_it ? "discs       9\n" : "discs       12\n"));
    if (d.info_sees_it) {
      EXPECT_THAT(r.err, HasSubstr("bucket 7A0-"));
    }
  }
  // A damaged structure makes list read for reading only, which leaves out
  // a record that does not decode elsewhere too: that bucket is named as well.
  const std::string other = StreamBytes(PathOf("my.rkc"), u"cd_data/030-");
  ReplaceStream(PathOf("my.rkc"), u"cd_data/7A0-", bucket.substr(0, 20));
  ReplaceStream(PathOf("my.rkc"), u"cd_data/030-", other.substr(0, other.size() - 2));
  const SplitResult r = RunSplit({REKKATOOL_PATH, "list", PathOf("my.rkc")}, dir_);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, HasSubstr("03000002"));
  EXPECT_THAT(r.err, HasSubstr("bucket 7A0-"));
  EXPECT_THAT(r.err, HasSubstr("bucket 030-: record 2 (03000003)"));
}

// The program with its standard output and error on a pseudo-terminal, as
// a person at a terminal runs it: what the terminal received (without the
// terminal's own line-end translation).
std::string RunOnTerminal(const std::vector<std::string>& args) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "(no pseudo-terminal)";
  termios mode{};
  tcgetattr(slave, &mode);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &mode);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, 1);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addclose(&actions, slave);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  std::string seen;
  char buffer[4096];
  ssize_t n;
  // Ends with EIO once the program's side is closed.
  while (rc == 0 && (n = read(master, buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<size_t>(n));
  close(master);
  if (rc == 0) waitpid(pid, nullptr, 0);
  return seen;
}

// Stored texts with control characters (put stores what it is given): on a
// terminal each shows as a visible escape, into a pipe the bytes are as
// stored, and JSON escapes them by its own rules either way.
TEST_F(RekkatoolTest, ControlCharactersShowAsEscapesOnATerminal) {
  Ok({"create", "my.rkc"});
  const std::string artist = "A\x1b[31mB\x07", title = "T\xc2\x9bx\ty\x7f";
  Ok({"put", "my.rkc", "1502fb03", "Artist", artist});
  Ok({"put", "my.rkc", "1502fb03", "Title", title});
  const std::string cat = PathOf("my.rkc");
  const std::string shown_artist = "A\\x1b[31mB\\x07", shown_title = "T\\u009bx\\x09y\\x7f";
  const std::string json = "[{\"id\": \"1502fb03\", \"artist\": \"A\\u001b[31mB\\u0007\", "
                           "\"title\": \"T\\u009bx\\ty\\u007f\"}]\n";
  struct Case {
    std::vector<std::string> args;
    std::string on_terminal, into_pipe;
  } const cases[] = {
      {{"list", cat}, "1502fb03\t" + shown_artist + "\t" + shown_title + "\n",
       "1502fb03\t" + artist + "\t" + title + "\n"},
      {{"show", cat, "1502fb03"}, "Artist\t" + shown_artist + "\nTitle\t" + shown_title + "\n",
       "Artist\t" + artist + "\nTitle\t" + title + "\n"},
      {{"get", cat, "1502fb03", "Title"}, shown_title + "\n", title + "\n"},
      {{"lookup", cat, "Artist"}, "Artist: 1 values\n  " + shown_artist + "\t1\t1502fb03\n",
       "Artist: 1 values\n  " + artist + "\t1\t1502fb03\n"},
      {{"list", cat, "--json"}, json, json},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), REKKATOOL_PATH);
    EXPECT_EQ(RunOnTerminal(args), c.on_terminal);
    EXPECT_EQ(vantrel::testing::RunProcess(args).output, c.into_pipe);
  }
}

// A catalogue with holes: discs in many buckets, every other one deleted.
// The bulk is in fields the letter pages' disc list does not copy.
void MakeHoles(RekkatoolTest* t, const std::string& name) {
  t->Run({"create", name});
  for (int i = 0; i < 24; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%03x00001", 0x100 + i * 0x31);
    t->Run({"put", name, id, "Artist", std::string(20, static_cast<char>('a' + i))});
    t->Run({"put", name, id, "Notes", std::string(2500 + 100 * i, static_cast<char>('a' + i))});
    if (i % 2 == 1) t->Run({"put", name, id, "Comment", std::string(3000, 't')});
  }
  for (int i = 0; i < 24; i += 2) {
    char id[16];
    std::snprintf(id, sizeof id, "%03x00001", 0x100 + i * 0x31);
    t->Run({"delete", name, id});
  }
}

TEST_F(RekkatoolTest, CompactGivesBackFreeSpaceAndKeepsEverything) {
  MakeHoles(this, "my.rkc");
  Ok({"lookup", "my.rkc", "Artist"});
  const std::string before = Ok({"export", "my.rkc"});
  ASSERT_GT(before.size(), 30000u);
  const auto size = std::filesystem::file_size(PathOf("my.rkc"));
  EXPECT_THAT(Ok({"compact", "my.rkc"}), HasSubstr("compacted"));
  EXPECT_TRUE(Ok({"export", "my.rkc"}) == before);
  EXPECT_LT(std::filesystem::file_size(PathOf("my.rkc")), size * 3 / 4);
  EXPECT_THAT(Ok({"check", "my.rkc"}), HasSubstr("ok: 12 discs in 24 buckets"));
  EXPECT_FALSE(std::filesystem::exists(PathOf("my.rkc.compacting")));
  auto r = Tool({"compact", "missing.rkc"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.output, HasSubstr("cannot compact"));
}

// The new file takes the place of the one a link points to, with its
// permissions.
TEST_F(RekkatoolTest, CompactThroughALinkKeepsTheLinkAndThePermissions) {
  MakeHoles(this, "real.rkc");
  namespace fs = std::filesystem;
  fs::permissions(PathOf("real.rkc"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(PathOf("real.rkc"), PathOf("link.rkc"));
  const std::string before = Ok({"export", "real.rkc"});
  Ok({"compact", "link.rkc"});
  EXPECT_TRUE(fs::is_symlink(PathOf("link.rkc")));
  EXPECT_EQ(fs::status(PathOf("real.rkc")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(Ok({"export", "real.rkc"}) == before);
  EXPECT_FALSE(fs::exists(PathOf("real.rkc.compacting")));
}

// Killed at every sector write, compact leaves the old file or the new one,
// whole either way; what it leaves behind goes at the next compaction.
TEST_F(RekkatoolTest, CompactCutShortAtAnyWriteLeavesTheCatalogueWhole) {
  MakeHoles(this, "base.rkc");
  // The export names the file; the rest must match.
  auto contents = [this](const std::string& name) {
    std::string out = Ok({"export", name});
    return out.substr(out.find("\"time_stamp\""));
  };
  const std::string expected = contents("base.rkc");
  int n = 0;
  for (;; ++n) {
    std::filesystem::copy_file(PathOf("base.rkc"), PathOf("work.rkc"),
                               std::filesystem::copy_options::overwrite_existing);
    auto r = RunWithEnv({REKKATOOL_PATH, "compact", PathOf("work.rkc")},
                        {"VANTREL_STORAGE_CRASH_AFTER_WRITES=" + std::to_string(n)});
    if (r.exit_code == 0) break;
    ASSERT_EQ(r.exit_code, 86) << n << ": " << r.output;
    auto check = Tool({"check", "work.rkc"});
    ASSERT_EQ(check.exit_code, 0) << "cut at write " << n << ":\n" << check.output;
    ASSERT_TRUE(contents("work.rkc") == expected) << "cut at write " << n;
  }
  EXPECT_GT(n, 20);
  EXPECT_TRUE(contents("work.rkc") == expected);
  EXPECT_FALSE(std::filesystem::exists(PathOf("work.rkc.compacting")));
}

// A put cut short at every sector write: check looks at the file as the
// next open will (a complete journal's content in place of the half-written
// bucket), finds it whole, says when a repair is pending, and changes
// nothing.
TEST_F(RekkatoolTest, CheckSeesAnInterruptedPutAsTheNextOpenWill) {
  Ok({"create", "base.rkc"});
  Ok({"put", "base.rkc", "7a000001", "Artist", std::string(600, 'a')});
  Ok({"put", "base.rkc", "7a000002", "Artist", "B"});
  int cuts = 0, pending = 0;
  for (int n = 0;; ++n) {
    std::filesystem::copy_file(PathOf("base.rkc"), PathOf("work.rkc"),
                               std::filesystem::copy_options::overwrite_existing);
    auto put = RunWithEnv({REKKATOOL_PATH, "put", PathOf("work.rkc"), "7a000001", "Artist", "new"},
                          {"VANTREL_STORAGE_CRASH_AFTER_WRITES=" + std::to_string(n)});
    if (put.exit_code == 0) break;
    ASSERT_EQ(put.exit_code, 86) << n << ": " << put.output;
    ++cuts;
    const std::string before = StreamBytes(PathOf("work.rkc"), u"cd_data/7A0-");
    auto check = Tool({"check", "work.rkc"});
    EXPECT_EQ(check.exit_code, 0) << "cut at write " << n << ":\n" << check.output;
    EXPECT_THAT(check.output, HasSubstr("ok: 2 discs in 1 buckets")) << n;
    pending += check.output.find("a repair is pending") != std::string::npos;
    EXPECT_EQ(StreamBytes(PathOf("work.rkc"), u"cd_data/7A0-"), before) << n;
  }
  EXPECT_GT(cuts, 10);
  EXPECT_GT(pending, 0);
}

// Writers that each read, change and save a record, many on the same disc,
// with readers in between: every put that reported success is there.
TEST_F(RekkatoolTest, ParallelWritersLoseNoReportedWrite) {
  Ok({"create", "my.rkc"});
  constexpr int kWriters = 8, kPuts = 10, kReaders = 4;
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> stored;  // (disc, field) of each success
  std::vector<std::string> failures;
  auto writer = [&](const std::string& disc, const std::string& prefix) {
    for (int i = 0; i < kPuts; ++i) {
      std::string field = prefix + "_" + std::to_string(i);
      auto r = Tool({"put", "my.rkc", disc, field, field});
      std::lock_guard<std::mutex> lock(mutex);
      if (r.exit_code == 0) {
        stored.emplace_back(disc, field);
      } else {
        failures.push_back(field + ": " + r.output);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back(writer, "1502fb03", "Same" + std::to_string(w));
    threads.emplace_back(writer, "7a00000" + std::to_string(w), "Own" + std::to_string(w));
  }
  for (int n = 0; n < kReaders; ++n) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPuts; ++i) {
        auto r = Tool({"list", "my.rkc"});
        std::lock_guard<std::mutex> lock(mutex);
        if (r.exit_code != 0) failures.push_back("list: " + r.output);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_THAT(failures, ::testing::IsEmpty());
  ASSERT_EQ(stored.size(), size_t{2 * kWriters * kPuts});
  Ref<ICatalogue> db = OpenCatalogue("my.rkc");
  std::vector<std::string> lost;
  for (const auto& [disc, field] : stored) {
    Ref<ICatalogueRecord> r;
    uint32_t id = static_cast<uint32_t>(std::stoul(disc, nullptr, 16));
    if (FAILED(db->OpenRecord(kRecordKindDisc, id, 0, r.Put())) ||
        GetText(r.Get(), field.c_str()) != field) {
      lost.push_back(disc + " " + field);
    }
  }
  EXPECT_THAT(lost, ::testing::IsEmpty());
}

// Writers whose runtime folders differ do not share the access mutex; they
// meet at the file's lock and wait there instead of failing "in use". A
// holder that does not let go is waited for only so long.
TEST_F(RekkatoolTest, WritersWithDifferentRuntimeFoldersWaitForTheFile) {
  Ok({"create", "my.rkc"});
  constexpr int kWriters = 4, kPuts = 8;
  std::vector<std::string> failures;
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      std::string runtime = PathOf("run" + std::to_string(w));
      std::filesystem::create_directory(runtime);
      std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
      for (int i = 0; i < kPuts; ++i) {
        std::string field = "W" + std::to_string(w) + "_" + std::to_string(i);
        auto r = RunWithEnv({REKKATOOL_PATH, "put", PathOf("my.rkc"), "1502fb03", field, field},
                            {"XDG_RUNTIME_DIR=" + runtime});
        std::lock_guard<std::mutex> lock(mutex);
        if (r.exit_code != 0) failures.push_back(field + ": " + r.output);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_THAT(failures, ::testing::IsEmpty());
  const std::string shown = Ok({"show", "my.rkc", "1502fb03"});
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kPuts; ++i) {
      EXPECT_THAT(shown, HasSubstr("\tW" + std::to_string(w) + "_" + std::to_string(i) + "\n"));
    }
  }

  // A file lock nobody lets go of: the put gives up with "in use".
  const int fd = open(PathOf("my.rkc").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  auto r = RunWithEnv({REKKATOOL_PATH, "put", PathOf("my.rkc"), "1502fb03", "Late", "x"},
                      {"VANTREL_CATALOGUE_WAIT_MS=200"});
  close(fd);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.output, HasSubstr("in use by another program"));
}

// The tool with the disk-fault library preloaded (see io_fault_shim.cpp).
class RekkatoolDiskFaultTest : public RekkatoolTest {
 protected:
  vantrel::testing::ProcessResult ToolOnFailingDisk(const std::string& fault,
                                                    std::vector<std::string> args) {
    args.insert(args.begin(), REKKATOOL_PATH);
    if (args.size() > 2) args[2] = PathOf(args[2]);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // A preloaded library ahead of the sanitizer runtime is on purpose here.
    std::string asan_options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    return RunWithEnv(args, {"LD_PRELOAD=" IO_FAULT_SHIM_PATH, "VANTREL_IO_FAULT_PATH=.rkc",
                             fault, "ASAN_OPTIONS=" + asan_options});
  }
};

TEST_F(RekkatoolDiskFaultTest, CommandsThatCannotWriteFailWithAMessage) {
  Ok({"create", "my.rkc"});
  Ok({"put", "my.rkc", "1502fb03", "Artist", "Before"});
  std::string xmcd = PathOf("disc.xmcd");
  {
    std::FILE* f = std::fopen(xmcd.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("# xmcd\nDISCID=00000001\nDTITLE=Trio / Two\nTTITLE0=b\n.\n", f);
    std::fclose(f);
  }
  const std::vector<std::string> commands[] = {
      {"put", "my.rkc", "1502fb03", "Artist", "After"},
      {"put", "my.rkc", "global", "General\\SkipTime", "5", "--int"},
      {"delete-field", "my.rkc", "1502fb03", "Artist"},
      {"delete", "my.rkc", "1502fb03"},
      {"import-xmcd", "my.rkc", "--category", "jazz", "--existing", "update", xmcd},
  };
  // Refused writes first: they must leave the disc as it was. A failed
  // flush leaves it unknown whether the change is there.
  for (const char* fault : {"VANTREL_IO_FAULT_PWRITES=0", "VANTREL_IO_FAULT_FSYNC=1"}) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(fault) + " " + command[0] + " " + command[2]);
      auto r = ToolOnFailingDisk(fault, command);
      EXPECT_EQ(r.exit_code, 1) << r.output;
      EXPECT_THAT(r.output, HasSubstr("rekkatool: "));
    }
    if (std::string(fault).find("PWRITES") != std::string::npos) {
      EXPECT_EQ(Ok({"get", "my.rkc", "1502fb03", "Artist"}), "Before\n");
    }
  }
  EXPECT_THAT(Ok({"check", "my.rkc"}), HasSubstr("ok: "));
}

// A large import is written as a new file beside the catalogue; when there
// is no room for that copy, the import goes through the journal instead and
// loses nothing.
TEST_F(RekkatoolDiskFaultTest, ALargeImportWithoutRoomForACopyStillStoresEverything) {
  Ok({"create", "my.rkc"});
  std::string discs;
  for (int i = 1; i <= 400; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(i) * 0x00100001u);
    discs += "# xmcd\nDISCID=" + std::string(id) + "\nDTITLE=Band / Album " + std::to_string(i) + "\n";
    for (int t = 0; t < 10; ++t) discs += "TTITLE" + std::to_string(t) + "=Song " + std::to_string(t) + "\n";
    discs += ".\n";
  }
  const std::string xmcd = PathOf("many.xmcd");
  {
    std::FILE* f = std::fopen(xmcd.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(discs.c_str(), f);
    std::fclose(f);
  }
  std::vector<std::string> args{REKKATOOL_PATH, "import-xmcd", PathOf("my.rkc"), "--category", "rock", xmcd};
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asan_options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  auto r = RunWithEnv(args, {"LD_PRELOAD=" IO_FAULT_SHIM_PATH, "VANTREL_IO_FAULT_PATH=.compacting",
                             "VANTREL_IO_FAULT_PWRITES=0", "ASAN_OPTIONS=" + asan_options});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("created     400\n"));
  EXPECT_FALSE(std::filesystem::exists(PathOf("my.rkc.compacting")));
  EXPECT_THAT(Ok({"check", "my.rkc"}), HasSubstr("ok: 400 discs"));
  EXPECT_EQ(Ok({"get", "my.rkc", "0fa000fa", "Title"}), "Album 250\n");
  // The journal's space is left behind, which the copy would not have.
  Ok({"create", "whole.rkc"});
  Ok({"import-xmcd", "whole.rkc", "--category", "rock", xmcd});
  EXPECT_GT(std::filesystem::file_size(PathOf("my.rkc")), std::filesystem::file_size(PathOf("whole.rkc")) * 3 / 2);
}

}  // namespace
}  // namespace rekka::testing
