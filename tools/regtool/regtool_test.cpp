// regtool run as a program, the way scripts use it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/tests/run_process.h"
#include "platform/com/tests/temp_config_dir.h"
#include "platform/registry/registry.h"

namespace {

using vantrel::registry::Hive;
using vantrel::testing::ProcessResult;

ProcessResult Regtool(std::vector<std::string> args) {
  args.insert(args.begin(), REGTOOL_PATH);
  return vantrel::testing::RunProcess(args);
}

class RegtoolTest : public ::testing::Test {
 protected:
  vantrel::testing::TempConfigDir config_;
};

TEST_F(RegtoolTest, SetGetListDelete) {
  const std::string key = "HKLM\\SOFTWARE\\Vantrel\\Rekka\\Database";
  EXPECT_EQ(Regtool({"set", key, "DefaultDatabase", "/home/ann/Discs.rkc"}).exit_code, 0);
  EXPECT_EQ(Regtool({"set", "--dword", key, "Count", "0x2A"}).exit_code, 0);
  EXPECT_EQ(Regtool({"set", key, "", "default text"}).exit_code, 0);
  EXPECT_EQ(Regtool({"set", key + "\\Sub"}).exit_code, 0);

  auto get = Regtool({"get", "HKEY_LOCAL_MACHINE\\software\\vantrel\\rekka\\database",
                      "defaultdatabase"});
  EXPECT_EQ(get.exit_code, 0);
  EXPECT_EQ(get.output, "/home/ann/Discs.rkc\n");
  EXPECT_EQ(Regtool({"get", key, "Count"}).output, "42\n");
  EXPECT_EQ(Regtool({"get", key}).output, "default text\n");

  // The tool and the library see one registry.
  std::string value;
  EXPECT_EQ(vantrel::registry::GetString(Hive::LocalMachine, "SOFTWARE\\Vantrel\\Rekka\\Database",
                                         "DefaultDatabase", &value),
            S_OK);
  EXPECT_EQ(value, "/home/ann/Discs.rkc");

  auto list = Regtool({"list", key});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.output,
            "Sub\\\n"
            "(default)\tREG_SZ\tdefault text\n"
            "Count\tREG_DWORD\t42\n"
            "DefaultDatabase\tREG_SZ\t/home/ann/Discs.rkc\n");

  EXPECT_EQ(Regtool({"delete", key, "Count"}).exit_code, 0);
  EXPECT_NE(Regtool({"get", key, "Count"}).exit_code, 0);
  EXPECT_EQ(Regtool({"delete", "HKLM\\SOFTWARE\\Vantrel"}).exit_code, 0);
  EXPECT_NE(Regtool({"list", key}).exit_code, 0);
}

TEST_F(RegtoolTest, ErrorsExitNonZeroWithAMessage) {
  EXPECT_EQ(Regtool({"set", "HKCU\\K", "Text", "abc"}).exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  } cases[] = {
      {{}, 2, "usage"},
      {{"get"}, 2, "usage"},
      {{"get", "HKEY_NOWHERE\\K"}, 2, "unknown hive"},
      {{"frobnicate", "HKCU\\K"}, 2, "unknown command"},
      {{"set", "HKCU\\K", "OnlyName"}, 2, "set takes"},
      {{"set", "--dword", "HKCU\\K", "N", "12x"}, 2, "not a 32-bit"},
      {{"set", "--dword", "HKCU\\K", "N", "4294967296"}, 2, "not a 32-bit"},
      {{"set", "--dword", "HKCU\\K", "N", "-1"}, 2, "not a 32-bit"},
      {{"get", "HKCU\\K", "Missing"}, 1, "not found"},
      {{"get", "HKCU\\Nowhere", "Text"}, 1, "not found"},
      {{"get", "--dword", "HKCU\\K", "Text"}, 1, "another type"},
      {{"delete", "HKCU\\Nowhere"}, 1, "not found"},
      {{"delete", "HKCU\\K", "Missing"}, 1, "not found"},
  };
  for (const Case& c : cases) {
    auto run = Regtool(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(run.exit_code, c.exit_code) << shown << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << shown << run.output;
  }
}

TEST_F(RegtoolTest, CheckReportsADamagedHiveWithANonZeroExit) {
  EXPECT_EQ(Regtool({"set", "HKCU\\K", "Text", "abc"}).exit_code, 0);
  auto run = Regtool({"check"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("HKEY_CURRENT_USER: ok"), std::string::npos) << run.output;

  std::ofstream(config_.path() + "/HKEY_CURRENT_USER.hive", std::ios::app) << "value \"Bad\n";
  run = Regtool({"check", "HKCU"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("HKEY_CURRENT_USER is damaged: line 5 is malformed"), std::string::npos)
      << run.output;
  // Reading still gives what parses, and says what is wrong.
  run = Regtool({"get", "HKCU\\K", "Text"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("abc\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("is damaged (line 5 is malformed)"), std::string::npos) << run.output;
  EXPECT_EQ(Regtool({"check", "HKEY_NOWHERE"}).exit_code, 2);
}

// A hive cut short at any byte (a lost tail after a crash or a full disc)
// is damaged; only the whole file passes.
TEST_F(RegtoolTest, CheckFindsAHiveCutShortAtAnyByte) {
  namespace reg = vantrel::registry;
  ASSERT_EQ(reg::SetString(Hive::CurrentUser, "", "Root", "top"), S_OK);
  ASSERT_EQ(reg::SetString(Hive::CurrentUser, "Software\\Vantrel\\Tunebay\\Network", "Email",
                           "ann@example.org"),
            S_OK);
  ASSERT_EQ(reg::SetString(Hive::CurrentUser, "Software\\Vantrel\\Tunebay\\Network", "Proxy",
                           "proxy.example.org:3128"),
            S_OK);
  ASSERT_EQ(reg::SetDword(Hive::CurrentUser, "Software\\Vantrel\\Tunebay\\Network", "Port", 8880),
            S_OK);
  ASSERT_EQ(reg::SetString(Hive::CurrentUser, "Software\\Vantrel\\Rekka", "", "tab\tand \"quote\""),
            S_OK);
  ASSERT_EQ(reg::CreateKey(Hive::CurrentUser, "Software\\Vantrel\\Empty"), S_OK);

  const std::string file = config_.path() + "/HKEY_CURRENT_USER.hive";
  std::ostringstream read;
  read << std::ifstream(file, std::ios::binary).rdbuf();
  const std::string whole = read.str();
  ASSERT_GT(whole.size(), 100u);

  for (size_t size = 0; size < whole.size(); ++size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
    auto run = Regtool({"check", "HKCU"});
    EXPECT_EQ(run.exit_code, 1) << "cut after " << size << " bytes:\n" << whole.substr(0, size);
    EXPECT_NE(run.output.find("HKEY_CURRENT_USER is damaged"), std::string::npos)
        << "cut after " << size << " bytes: " << run.output;
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
  auto run = Regtool({"check", "HKCU"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("HKEY_CURRENT_USER: ok"), std::string::npos) << run.output;
}

}  // namespace
