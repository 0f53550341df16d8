// Sheets that name a FIFO, a device or a folder: the image is refused at
// once as a missing data file, before libcdio could wait on the FIFO (until
// a writer appears) or read the device as a disc.
#include "platform/cdaudio/image_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/medium.h"
#include "platform/cdaudio/tests/disc_fixture.h"
#include "platform/cdaudio/tests/fifo_watchdog.h"

namespace vantrel::cdaudio {
namespace {

class ImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = folder_.File("pipe");
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(folder_.File("folder")));
    test::WriteImage(folder_, "good", "track pattern 1\n");
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_.File(name), std::ios::binary) << text;
    return folder_.File(name);
  }
  std::string Cue(const std::string& name, const std::string& data, const std::string& before = "") {
    return Write(name, before + "FILE \"" + data + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  }
  std::string Toc(const std::string& name, const std::string& file_line) {
    return Write(name, "CD_DA\nTRACK AUDIO\n" + file_line + "\n");
  }

  test::TempFolder folder_;
  std::string fifo_;
};

TEST_F(ImageFilesTest, SheetsNamingAFifoADeviceOrAFolderAreRefusedAtOnce) {
  std::filesystem::copy_file(folder_.File("good.bin"), folder_.File("texts.bin"));
  std::filesystem::copy_file(folder_.File("good.bin"), folder_.File("paired.bin"));
  ASSERT_EQ(mkfifo(folder_.File("piped.bin").c_str(), 0600), 0);
  Cue("paired.cue", "paired.bin", "CDTEXTFILE pipe\n");
  const struct {
    const char* what;
    std::string image;
  } cases[] = {
      {"a cue sheet whose .bin is a FIFO", Cue("piped.cue", "piped.bin")},
      {"a CD-Text file that is a FIFO", Cue("texts.cue", "texts.bin", "CDTEXTFILE \"pipe\"\n")},
      {"a data file that is a device", Cue("zero.cue", "/dev/zero")},
      {"a data file that is a folder", Cue("folder.cue", "folder")},
      {"a .bin whose cue sheet names a FIFO", folder_.File("paired.bin")},
      {"a TOC file naming a FIFO", Toc("fifo.toc", "FILE \"" + fifo_ + "\" 0")},
      {"a TOC file naming a FIFO beside it", Toc("near.toc", "AUDIOFILE \"pipe\" 0")},
      {"a TOC file naming the null device", Toc("null.toc", "AUDIOFILE \"/dev/null\" 0")},
      {"a TOC data file that is a device", Toc("data.toc", "DATAFILE \"/dev/zero\"")},
      // libcdio reads 511 bytes at a time: the rest of a long line is a line.
      {"a FIFO after a long comment", Toc("long.toc", "//" + std::string(509, 'x') + "FILE \"" + fifo_ + "\" 0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::FifoWatchdog watchdog({fifo_, folder_.File("piped.bin")});
    auto medium = OpenImageMedium(c.image, {});
    EXPECT_EQ(medium->Probe(), MediumState::kNoDisc);
    EXPECT_EQ(medium->LastError(), CDAUDIO_E_IMAGE_MISSING);
    EXPECT_FALSE(watchdog.fired()) << "libcdio waited on the FIFO";
  }
}

TEST_F(ImageFilesTest, AnImageThatIsNotARegularFileIsMissingAndSheetsOfRegularFilesPass) {
  EXPECT_EQ(CheckImageFiles(fifo_ + ".cue"), CDAUDIO_E_IMAGE_MISSING);
  ASSERT_EQ(mkfifo(folder_.File("fifo.cue").c_str(), 0600), 0);
  EXPECT_EQ(CheckImageFiles(folder_.File("fifo.cue")), CDAUDIO_E_IMAGE_MISSING);
  EXPECT_EQ(CheckImageFiles(folder_.File("folder")), CDAUDIO_E_IMAGE_MISSING);
  EXPECT_EQ(CheckImageFiles(folder_.File("good.cue")), S_OK);
  EXPECT_EQ(CheckImageFiles(folder_.File("good.bin")), S_OK);
  // Names that are not there are for libcdio to fail on.
  EXPECT_EQ(CheckImageFiles(Cue("gone.cue", "gone.bin", "CDTEXTFILE \"gone.cdt\"\n")), S_OK);
  EXPECT_EQ(CheckImageFiles(Write("huge.cue", std::string((1 << 20) + 1, ' '))), CDAUDIO_E_BAD_IMAGE);
}

}  // namespace
}  // namespace vantrel::cdaudio
