// The registry API against real hive files in a fresh folder per test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/tests/run_process.h"
#include "platform/com/tests/temp_config_dir.h"
#include "platform/debug/debug_output.h"
#include "platform/registry/registry.h"

namespace {

namespace fs = std::filesystem;
namespace reg = vantrel::registry;
using reg::Hive;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> SubKeys(Hive hive, const std::string& path) {
  std::vector<std::string> names;
  std::string name;
  for (uint32_t i = 0; reg::EnumSubKey(hive, path, i, &name) == S_OK; ++i) names.push_back(name);
  return names;
}

class RegistryTest : public ::testing::Test {
 protected:
  fs::path HiveFile(const char* name) const { return fs::path(config_.path()) / name; }
  vantrel::testing::TempConfigDir config_;
};

TEST_F(RegistryTest, KeysAreCaseInsensitiveAndKeepTheirFirstSpelling) {
  ASSERT_EQ(reg::CreateKey(Hive::ClassesRoot, "CLSID\\{ABC}\\InprocServer32"), S_OK);
  EXPECT_EQ(reg::OpenKey(Hive::ClassesRoot, "clsid\\{abc}\\inprocserver32"), S_OK);
  EXPECT_EQ(reg::OpenKey(Hive::ClassesRoot, "\\CLSID\\\\{ABC}\\"), S_OK) << "empty parts ignored";
  EXPECT_EQ(reg::CreateKey(Hive::ClassesRoot, "clsid\\{ABC}"), S_OK);
  EXPECT_EQ(SubKeys(Hive::ClassesRoot, ""), std::vector<std::string>{"CLSID"});
  EXPECT_EQ(reg::OpenKey(Hive::ClassesRoot, "CLSID\\{ABD}"), E_NOTFOUND);
  EXPECT_EQ(reg::OpenKey(Hive::LocalMachine, "CLSID"), E_NOTFOUND) << "hives are separate";

  ASSERT_EQ(reg::SetString(Hive::ClassesRoot, "CLSID", "Name", "first"), S_OK);
  ASSERT_EQ(reg::SetString(Hive::ClassesRoot, "CLSID", "NAME", "second"), S_OK);
  std::string name, value;
  reg::ValueType type;
  ASSERT_EQ(reg::EnumValue(Hive::ClassesRoot, "CLSID", 0, &name, &type), S_OK);
  EXPECT_EQ(name, "Name");
  EXPECT_EQ(reg::EnumValue(Hive::ClassesRoot, "CLSID", 1, &name, &type), E_NOMOREITEMS);
  ASSERT_EQ(reg::GetString(Hive::ClassesRoot, "CLSID", "name", &value), S_OK);
  EXPECT_EQ(value, "second");
}

TEST_F(RegistryTest, EnumeratesSubKeysInNameOrder) {
  for (const char* name : {"beta", "Alpha", "gamma", "Delta"}) {
    ASSERT_EQ(reg::CreateKey(Hive::LocalMachine, std::string("Plugins\\") + name), S_OK);
  }
  EXPECT_EQ(SubKeys(Hive::LocalMachine, "Plugins"),
            (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma"}));
  std::string name;
  EXPECT_EQ(reg::EnumSubKey(Hive::LocalMachine, "Plugins", 4, &name), E_NOMOREITEMS);
  EXPECT_EQ(reg::EnumSubKey(Hive::LocalMachine, "Missing", 0, &name), E_NOTFOUND);
}

TEST_F(RegistryTest, ValuesHaveTypesAndDefaults) {
  const char* key = "SOFTWARE\\Vantrel\\Tunebay\\General";
  ASSERT_EQ(reg::SetString(Hive::LocalMachine, key, "", "default"), S_OK);
  ASSERT_EQ(reg::SetDword(Hive::LocalMachine, key, "Count", 4294967295u), S_OK);
  std::string text;
  uint32_t number = 0;
  reg::ValueType type;
  EXPECT_EQ(reg::GetString(Hive::LocalMachine, key, "", &text), S_OK);
  EXPECT_EQ(text, "default");
  EXPECT_EQ(reg::GetDword(Hive::LocalMachine, key, "Count", &number), S_OK);
  EXPECT_EQ(number, 4294967295u);
  EXPECT_EQ(reg::GetString(Hive::LocalMachine, key, "Count", &text), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(reg::GetDword(Hive::LocalMachine, key, "", &number), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(reg::GetValueType(Hive::LocalMachine, key, "count", &type), S_OK);
  EXPECT_EQ(type, reg::ValueType::Dword);
  EXPECT_EQ(reg::GetString(Hive::LocalMachine, key, "Missing", &text), E_NOTFOUND);
  EXPECT_EQ(reg::GetString(Hive::LocalMachine, "Nowhere", "", &text), E_NOTFOUND);

  ASSERT_EQ(reg::SetString(Hive::LocalMachine, key, "Count", "now text"), S_OK);
  EXPECT_EQ(reg::GetValueType(Hive::LocalMachine, key, "Count", &type), S_OK);
  EXPECT_EQ(type, reg::ValueType::String);

  EXPECT_EQ(reg::DeleteValue(Hive::LocalMachine, key, "COUNT"), S_OK);
  EXPECT_EQ(reg::DeleteValue(Hive::LocalMachine, key, "Count"), E_NOTFOUND);
  EXPECT_EQ(reg::DeleteValue(Hive::LocalMachine, "Nowhere", "Count"), E_NOTFOUND);
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubKeys) {
  ASSERT_EQ(reg::SetString(Hive::CurrentUser, "Software\\Vantrel\\Rekka\\View", "Mode", "a"), S_OK);
  ASSERT_EQ(reg::CreateKey(Hive::CurrentUser, "Software\\Other"), S_OK);
  EXPECT_EQ(reg::DeleteKey(Hive::CurrentUser, "software\\vantrel"), S_OK);
  EXPECT_EQ(reg::OpenKey(Hive::CurrentUser, "Software\\Vantrel\\Rekka\\View"), E_NOTFOUND);
  EXPECT_EQ(reg::OpenKey(Hive::CurrentUser, "Software\\Other"), S_OK);
  EXPECT_EQ(reg::DeleteKey(Hive::CurrentUser, "Software\\Vantrel"), E_NOTFOUND);
  EXPECT_EQ(reg::DeleteKey(Hive::CurrentUser, ""), E_INVALIDARG);
}

TEST_F(RegistryTest, AwkwardTextsSurviveTheFileAndStayReadable) {
  const std::string texts[] = {
      "C:\\Program Files\\\"quoted\"",
      "line one\nline two\r\n\ttabbed",
      std::string("nul\0inside and \x01\x7f", 17),
      "Caf\xc3\xa9 \xe2\x99\xab",
      "",
      "value \"\" sz \"forged\"\nkey \"Injected\"",
  };
  for (size_t i = 0; i < std::size(texts); ++i) {
    ASSERT_EQ(reg::SetString(Hive::CurrentUser, "Texts", "v" + std::to_string(i), texts[i]), S_OK);
  }
  ASSERT_EQ(reg::CreateKey(Hive::CurrentUser, "Empty\\Key"), S_OK);

  // Another process reads the file from scratch.
  for (size_t i = 0; i < std::size(texts); ++i) {
    auto run = vantrel::testing::RunProcess(
        {REGTOOL_PATH, "get", "HKCU\\Texts", "v" + std::to_string(i)});
    EXPECT_EQ(run.exit_code, 0) << i;
    EXPECT_EQ(run.output, texts[i] + "\n") << i;
  }
  EXPECT_EQ(reg::OpenKey(Hive::CurrentUser, "Empty\\Key"), S_OK);
  EXPECT_EQ(reg::OpenKey(Hive::CurrentUser, "Injected"), E_NOTFOUND);

  std::string file = ReadText(HiveFile("HKEY_CURRENT_USER.hive"));
  EXPECT_EQ(file.rfind("vantrel-registry 2\n", 0), 0u);
  EXPECT_NE(file.find("value \"v3\" sz \"Caf\xc3\xa9 \xe2\x99\xab\""), std::string::npos) << file;
  EXPECT_NE(file.find("\\x00inside"), std::string::npos) << file;
}

TEST_F(RegistryTest, SeesWritesOfOtherProcesses) {
  ASSERT_EQ(reg::SetString(Hive::CurrentUser, "K", "N", "mine"), S_OK);
  std::string value;
  ASSERT_EQ(reg::GetString(Hive::CurrentUser, "K", "N", &value), S_OK);  // now cached
  // Same length, so only the file's identity tells the versions apart.
  auto run = vantrel::testing::RunProcess({REGTOOL_PATH, "set", "HKCU\\K", "N", "your"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ASSERT_EQ(reg::GetString(Hive::CurrentUser, "K", "N", &value), S_OK);
  EXPECT_EQ(value, "your");
}

TEST_F(RegistryTest, DamagedHiveKeepsWhatParsesSaysSoAndIsMovedAsideOnWrite) {
  const fs::path file = HiveFile("HKEY_LOCAL_MACHINE.hive");
  const std::string damaged =
      "vantrel-registry 1\nkey \"SOFTWARE\"\nvalue \"Keep\" sz \"precious\nkey \"Unclosed\n"
      "value \"Orphan\" sz \"of no known key\"\nkey \"SOFTWARE\" \"Sub\"\nvalue \"Good\" dword 9\n";
  WriteText(file, damaged);
  std::string value;
  uint32_t number = 0;
  {
    vantrel::debug::ScopedCapture capture;
    EXPECT_EQ(reg::GetString(Hive::LocalMachine, "SOFTWARE", "Keep", &value), E_NOTFOUND);
    EXPECT_EQ(reg::GetDword(Hive::LocalMachine, "SOFTWARE\\Sub", "Good", &number), S_OK);
    EXPECT_EQ(reg::GetString(Hive::LocalMachine, "SOFTWARE", "Orphan", &value), E_NOTFOUND);
    EXPECT_EQ(capture.Text().find(" is damaged (lines 3, 4 are malformed)"),
              capture.Text().rfind(" is damaged"))
        << "said once: " << capture.Text();
  }
  EXPECT_EQ(ReadText(file), damaged) << "reading changes nothing";
  std::string damage;
  EXPECT_EQ(reg::CheckHive(Hive::LocalMachine, &damage), S_FALSE);
  EXPECT_EQ(damage, "lines 3, 4 are malformed");

  ASSERT_EQ(reg::SetString(Hive::LocalMachine, "SOFTWARE", "New", "value"), S_OK);
  EXPECT_EQ(reg::GetDword(Hive::LocalMachine, "SOFTWARE\\Sub", "Good", &number), S_OK);
  EXPECT_EQ(number, 9u);
  EXPECT_EQ(reg::CheckHive(Hive::LocalMachine, &damage), S_OK);
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(config_.path())) {
    if (entry.path().filename().string().rfind("HKEY_LOCAL_MACHINE.hive.damaged-", 0) == 0) {
      aside.push_back(entry.path());
    }
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadText(aside[0]), damaged);
  EXPECT_EQ(reg::GetString(Hive::LocalMachine, "SOFTWARE", "New", &value), S_OK);
  EXPECT_EQ(reg::GetString(Hive::LocalMachine, "SOFTWARE", "Keep", &value), E_NOTFOUND);

  // A second damage later is kept beside the first.
  WriteText(file, "garbage");
  ASSERT_EQ(reg::SetString(Hive::LocalMachine, "SOFTWARE", "Newer", "value"), S_OK);
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(config_.path())) {
    count += entry.path().filename().string().find(".damaged-") != std::string::npos;
  }
  EXPECT_EQ(count, 2u);
}

// A hive cut short, at the end of a line or inside one, is damaged like any
// other: what is whole before the cut reads, the cut line does not, and the
// next write keeps the cut file aside.
TEST_F(RegistryTest, CutHiveIsDamagedAndTheNextWriteKeepsItAside) {
  const fs::path file = HiveFile("HKEY_CURRENT_USER.hive");
  struct Cut {
    const char* where;
    const char* after;  // the cut follows the first occurrence of this
  } cuts[] = {
      {"at a line end", "dword 8880\n"},
      {"inside a value", "dword 88"},
  };
  for (const Cut& cut : cuts) {
    for (const auto& entry : fs::directory_iterator(config_.path())) fs::remove(entry.path());
    ASSERT_EQ(reg::SetString(Hive::CurrentUser, "Net", "Email", "ann@example.org"), S_OK);
    ASSERT_EQ(reg::SetDword(Hive::CurrentUser, "Net", "Port", 8880), S_OK);
    ASSERT_EQ(reg::SetString(Hive::CurrentUser, "Net\\Later", "Proxy", "proxy:3128"), S_OK);
    const std::string whole = ReadText(file);
    const size_t at = whole.find(cut.after);
    ASSERT_NE(at, std::string::npos) << whole;
    const std::string cut_text = whole.substr(0, at + std::strlen(cut.after));
    WriteText(file, cut_text);

    std::string value;
    uint32_t port = 0;
    {
      vantrel::debug::ScopedCapture capture;
      EXPECT_EQ(reg::GetString(Hive::CurrentUser, "Net", "Email", &value), S_OK) << cut.where;
      EXPECT_NE(capture.Text().find(" is damaged ("), std::string::npos) << cut.where;
    }
    HRESULT port_read = reg::GetDword(Hive::CurrentUser, "Net", "Port", &port);
    EXPECT_TRUE(port_read == E_NOTFOUND || port == 8880) << cut.where << ": read " << port;
    std::string damage;
    EXPECT_EQ(reg::CheckHive(Hive::CurrentUser, &damage), S_FALSE) << cut.where;

    ASSERT_EQ(reg::SetString(Hive::CurrentUser, "Net", "New", "x"), S_OK);
    EXPECT_EQ(reg::CheckHive(Hive::CurrentUser, &damage), S_OK) << cut.where << ": " << damage;
    EXPECT_EQ(reg::GetString(Hive::CurrentUser, "Net", "Email", &value), S_OK) << cut.where;
    EXPECT_EQ(value, "ann@example.org");
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(config_.path())) {
      if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
        aside.push_back(ReadText(entry.path()));
      }
    }
    EXPECT_EQ(aside, std::vector<std::string>{cut_text}) << cut.where;
  }
}

// The hives hold the user's e-mail address and proxy: owner only, whatever
// the umask, and an older hive left readable to all is tightened when next
// written.
TEST_F(RegistryTest, HiveFilesAreOwnerOnly) {
  const fs::path file = HiveFile("HKEY_CURRENT_USER.hive");
  const fs::path temp = HiveFile("HKEY_CURRENT_USER.hive.tmp");
  struct Case {
    const char* what;
    const char* old_text;   // nullptr: no hive yet
    bool stale_temporary;   // a world-readable temporary left by a crash
  } cases[] = {
      {"new hive", nullptr, false},
      {"older hive", "vantrel-registry 1\nkey \"Net\"\nvalue \"Email\" sz \"ann@example.org\"\n",
       false},
      {"stale temporary", nullptr, true},
      {"damaged older hive", "vantrel-registry 1\nkey \"Net\"\nvalue \"Email\" sz \"ann@ex", false},
  };
  const mode_t saved_umask = umask(022);
  for (const Case& c : cases) {
    for (const auto& entry : fs::directory_iterator(config_.path())) fs::remove(entry.path());
    if (c.old_text) {
      WriteText(file, c.old_text);
      ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    }
    if (c.stale_temporary) {
      WriteText(temp, "");
      ASSERT_EQ(chmod(temp.c_str(), 0644), 0);
    }
    ASSERT_EQ(reg::SetString(Hive::CurrentUser, "Net", "Proxy", "proxy:3128"), S_OK) << c.what;
    for (const auto& entry : fs::directory_iterator(config_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".lock") != std::string::npos) continue;
      struct stat st {};
      ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what << ": " << name;
    }
  }
  umask(saved_umask);
}

// Every single-bit flip of a small hive: each value whose own line and key
// line the flip left alone survives the next write.
TEST_F(RegistryTest, AfterAnyBitFlipWhatStillParsesSurvivesTheNextWrite) {
  struct Line {
    std::string text;
    std::string key;    // for value lines: the key they belong to
    std::string name;   // value name ("" for key lines)
    std::string data;   // the value as text
    size_t key_line;    // index of their key line (0: the root)
  };
  const std::vector<Line> lines = {
      {"vantrel-registry 1", "", "", "", 0},
      {"value \"R\" sz \"root\"", "", "R", "root", 0},
      {"key \"SOFTWARE\"", "", "", "", 0},
      {"value \"A\" sz \"alpha\"", "SOFTWARE", "A", "alpha", 2},
      {"value \"B\" dword 7", "SOFTWARE", "B", "7", 2},
      {"key \"SOFTWARE\" \"Vantrel\"", "", "", "", 0},
      {"value \"C\" sz \"gamma\"", "SOFTWARE\\Vantrel", "C", "gamma", 5},
      {"key \"Other\"", "", "", "", 0},
      {"value \"D\" dword 42", "Other", "D", "42", 7},
  };
  std::string text;
  std::vector<size_t> line_of;  // the line each byte belongs to (its LF too)
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i].text + "\n";
    line_of.resize(text.size(), i);
  }
  const fs::path file = HiveFile("HKEY_LOCAL_MACHINE.hive");
  int damaged_cases = 0;
  for (size_t byte = 0; byte < text.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = text;
      flipped[byte] = static_cast<char>(flipped[byte] ^ (1 << bit));
      for (const auto& entry : fs::directory_iterator(config_.path())) fs::remove(entry.path());
      WriteText(file, flipped);
      std::string damage;
      damaged_cases += reg::CheckHive(Hive::LocalMachine, &damage) == S_FALSE;
      ASSERT_EQ(reg::SetString(Hive::LocalMachine, "Other", "New", "x"), S_OK);
      // A flipped line end joins its line to the next one.
      const size_t hit = line_of[byte];
      const size_t joined = flipped[byte] != '\n' && text[byte] == '\n' ? hit + 1 : hit;
      for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.name.empty() || i == hit || i == joined || l.key_line == hit || l.key_line == joined) {
          continue;
        }
        std::string got;
        uint32_t number = 0;
        if (SUCCEEDED(reg::GetDword(Hive::LocalMachine, l.key, l.name, &number))) {
          got = std::to_string(number);
        } else {
          reg::GetString(Hive::LocalMachine, l.key, l.name, &got);
        }
        EXPECT_EQ(got, l.data) << "bit " << bit << " of byte " << byte << " lost " << l.name
                               << " from:\n" << flipped;
      }
    }
  }
  EXPECT_GT(damaged_cases, 100);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceBothKeepTheirValues) {
  constexpr int kWrites = 150;
  auto writer = [](const char* prefix) {
    return vantrel::testing::RunProcess({REGISTRY_WRITER_PATH, prefix, std::to_string(kWrites)});
  };
  vantrel::testing::ProcessResult first, second;
  std::thread a([&] { first = writer("a"); });
  std::thread b([&] { second = writer("b"); });
  a.join();
  b.join();
  ASSERT_EQ(first.exit_code, 0) << first.output;
  ASSERT_EQ(second.exit_code, 0) << second.output;
  int missing = 0;
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kWrites; ++i) {
      std::string name = prefix + std::to_string(i);
      std::string value;
      if (reg::GetString(Hive::CurrentUser, "Shared", name, &value) != S_OK ||
          value != "value of " + name) {
        ++missing;
      }
    }
  }
  EXPECT_EQ(missing, 0);
}

TEST_F(RegistryTest, ThreadsWritingAtOnceKeepTheirValues) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) {
        reg::SetDword(Hive::CurrentUser, "Threads", std::to_string(t) + "-" + std::to_string(i),
                      static_cast<uint32_t>(i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::string name;
  reg::ValueType type;
  EXPECT_EQ(reg::EnumValue(Hive::CurrentUser, "Threads", 99, &name, &type), S_OK);
  EXPECT_EQ(reg::EnumValue(Hive::CurrentUser, "Threads", 100, &name, &type), E_NOMOREITEMS);
}

TEST_F(RegistryTest, WriteBatchAppliesEverythingInOneGo) {
  ASSERT_EQ(reg::SetString(Hive::ClassesRoot, "Old", "", "x"), S_OK);
  reg::WriteBatch batch(Hive::ClassesRoot);
  batch.SetString("Rekka.Database\\CLSID", "", "{FC5A53D0-4C0E-11D3-8BDA-0080ADB8683C}");
  batch.SetDword("Rekka.Database", "Flags", 7);
  batch.CreateKey("Empty");
  batch.DeleteKey("Old");
  batch.DeleteKey("NeverThere");
  batch.DeleteValue("Rekka.Database", "NeverThere");
  ASSERT_EQ(batch.Commit(), S_OK);
  std::string text;
  uint32_t flags = 0;
  EXPECT_EQ(reg::GetString(Hive::ClassesRoot, "Rekka.Database\\CLSID", "", &text), S_OK);
  EXPECT_EQ(reg::GetDword(Hive::ClassesRoot, "Rekka.Database", "Flags", &flags), S_OK);
  EXPECT_EQ(flags, 7u);
  EXPECT_EQ(reg::OpenKey(Hive::ClassesRoot, "Empty"), S_OK);
  EXPECT_EQ(reg::OpenKey(Hive::ClassesRoot, "Old"), E_NOTFOUND);
}

TEST(RegistryNames, HiveNamesAndFullPaths) {
  Hive hive;
  std::string path;
  ASSERT_TRUE(reg::SplitFullPath("HKEY_CLASSES_ROOT\\CLSID\\{X}", &hive, &path));
  EXPECT_EQ(hive, Hive::ClassesRoot);
  EXPECT_EQ(path, "CLSID\\{X}");
  ASSERT_TRUE(reg::SplitFullPath("hkcu", &hive, &path));
  EXPECT_EQ(hive, Hive::CurrentUser);
  EXPECT_EQ(path, "");
  ASSERT_TRUE(reg::SplitFullPath("HKLM\\SOFTWARE", &hive, &path));
  EXPECT_EQ(hive, Hive::LocalMachine);
  EXPECT_FALSE(reg::SplitFullPath("HKEY_USERS\\x", &hive, &path));
  EXPECT_FALSE(reg::SplitFullPath("SOFTWARE\\HKLM", &hive, &path));
}

TEST(RegistryFolder, ComesFromTheEnvironment) {
  const char* saved_names[] = {"VANTREL_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : saved_names) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  setenv("HOME", "/home/ann", 1);
  setenv("XDG_CONFIG_HOME", "/xdg", 1);
  setenv("VANTREL_CONFIG_DIR", "/tmp/reg", 1);
  EXPECT_EQ(reg::ConfigDir(), "/tmp/reg");
  unsetenv("VANTREL_CONFIG_DIR");
  EXPECT_EQ(reg::ConfigDir(), "/xdg/vantrel");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored as XDG says
  EXPECT_EQ(reg::ConfigDir(), "/home/ann/.config/vantrel");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(reg::ConfigDir(), "/home/ann/.config/vantrel");
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

}  // namespace
