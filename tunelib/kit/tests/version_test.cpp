// Version blocks read back from real module files.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "tunelib/kit/version/file_version_info.h"
#include "vantrel_version.h"

namespace {

// Each number takes one byte, the first the highest: 3, 1, 0, 12 becomes 03 01 00 0C. Text with
// dots, too few numbers or a letter gives 0, the same answer as an absent version.
TEST(FileVersion, PacksFourCommaSeparatedNumbers) {
  struct Case {
    const char* text;
    uint32_t packed;
  } cases[] = {
      {"3, 1, 0, 12", 0x0301000C}, {"3,1,0,12", 0x0301000C}, {"3.1.0.12", 0},
      {"3, 1, 0", 0},              {"", 0},                  {"255, 255, 255, 255", 0xFFFFFFFF},
      {"x, 1, 2, 3", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PackFileVersion(c.text), c.packed) << c.text;
}

// Missing numbers are no error here, unlike in packing: only spaces and commas are changed, so
// "3.0" passes through as it is.
TEST(FileVersion, FormatsProductVersionWithoutSpacesAndWithDots) {
  struct Case {
    const char* text;
    const char* formatted;
  } cases[] = {{" 3 , 1 ", "3.1"}, {"3, 1, 0, 2", "3.1.0.2"}, {"", ""}, {"   ", ""}, {"3.0", "3.0"}};
  for (const Case& c : cases) EXPECT_EQ(FormatProductVersion(c.text), c.formatted) << c.text;
}

TEST(FileVersion, EveryModuleCarriesTheProjectVersion) {
  // Built with the same byte order as PackFileVersion. The cast keeps the shift by 24 unsigned.
  const uint32_t project = uint32_t(VANTREL_VERSION_MAJOR) << 24 | VANTREL_VERSION_MINOR << 16 |
                           VANTREL_VERSION_PATCH << 8 | VANTREL_VERSION_TWEAK;
  // The shared library through the address of one of its functions, and the
  // picture library by its file.
  for (std::string path : {CFileVersionInfo::ModulePathOf(reinterpret_cast<const void*>(&PackFileVersion)),
                           std::string(TUNERES_LIBRARY_PATH)}) {
    CFileVersionInfo info(path);
    EXPECT_EQ(info.GetFileVersion(), project) << path;
    EXPECT_EQ(info.GetProductName(), "Tunebay");
    EXPECT_EQ(info.GetProductVersion(), VANTREL_VERSION_COMMAS);
    EXPECT_EQ(info.GetSpecialBuild(), "");
  }
  EXPECT_EQ(CFileVersionInfo(TUNERES_LIBRARY_PATH).GetStringValue("FileDescription"),
            "Tunebay picture library");
}

TEST(FileVersion, FilesWithoutBlockAnswerEmpty) {
  QTemporaryDir dir;
  std::string text = dir.filePath("text").toStdString();
  // The literal is split because the E of ELF would otherwise count as a hex digit of the escape.
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // loop.
  std::ofstream(text) << "\x7f" "ELF but nothing more";
  std::string empty = dir.filePath("empty").toStdString();
  // Braces are needed: with parentheses this would declare a variable called empty instead of
  // creating the file.
  std::ofstream{empty};
  // This test program has no block of its own.
  for (std::string path : {text, empty, dir.filePath("missing").toStdString(), std::string("/proc/self/exe")}) {
    CFileVersionInfo info(path);
    EXPECT_EQ(info.GetFileVersion(), 0u) << path;
    EXPECT_EQ(info.GetProductVersion(), "");
    EXPECT_EQ(info.GetFormattedProductVersion(), "");
  }
}

}  // namespace
