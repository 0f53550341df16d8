// The picture library through its exported entries (dlopen, as the programs
// use it) and its decoder over damaged bytes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tuneres/tuneres.h"

// After stdio: jpeglib.h wants FILE and size_t declared.
#include <cstdio>
#include <jpeglib.h>

namespace {

// Header and pixels share one malloc block, so a single free releases both; delete would not match
// the allocation.
struct FreePicture {
  void operator()(TuneresPicture* p) const { std::free(p); }
};
using Picture = std::unique_ptr<TuneresPicture, FreePicture>;

// Keeps the library loaded for the object's lifetime. Pointers from Entry are valid only that
// long, so each test declares its Library before using them.
class Library {
 public:
  // RTLD_NOW makes an unresolved symbol fail here rather than at the first call, and RTLD_LOCAL
  // keeps the library's symbols out of the global scope.
  Library() : handle_(dlopen(TUNERES_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // F is a function type taken by decltype from the header's declaration, so signatures follow the
  // header; the name string is not checked against it. A missing name gives null.
  template <typename F>
  F* Entry(const char* name) const {
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }
  void* handle() const { return handle_; }

 private:
  void* handle_;
};

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tuneres_test.XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A picture with smooth gradients and a hard edge: what a cover looks like.
Picture MakeCover(int width, int height) {
  // Repeats the layout of the library's own pictures, with pixels directly behind the header.
  // Casting width first keeps the whole size calculation in size_t.
  Picture p(static_cast<TuneresPicture*>(std::malloc(sizeof(TuneresPicture) + size_t(width) * height * 4)));
  p->width = width;
  p->height = height;
  p->stride = width * 4;
  p->pixels = reinterpret_cast<uint32_t*>(p.get() + 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red grows to the right and green downwards, while blue jumps at the middle. At width 173,
      // x = 85 has blue 40 and x = 86 has 220.
      uint32_t r = uint32_t(x * 255 / width), g = uint32_t(y * 255 / height), b = x < width / 2 ? 40u : 220u;
      p->pixels[y * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  return p;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty vector.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file can be read at once.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Shift 0 picks blue, 8 green and 16 red.
int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

TEST(TuneresEntries, WrittenFileDecodesToTheSameSizeWithSmallError) {
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  auto write = lib.Entry<decltype(TuneresWriteJpegFile)>("TuneresWriteJpegFile");
  auto decode = lib.Entry<decltype(TuneresDecodeJpegFile)>("TuneresDecodeJpegFile");
  ASSERT_NE(write, nullptr);
  ASSERT_NE(decode, nullptr);
  TempFolder folder;
  std::string path = folder.File("cover.jpg");
  Picture cover = MakeCover(173, 91);  // odd sizes: no whole MCU blocks
  ASSERT_NE(write(cover.get(), path.c_str()), 0);

  int32_t width = 0, height = 0;
  Picture back(decode(path.c_str(), &width, &height));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(width, 173);
  EXPECT_EQ(height, 91);
  long total = 0;
  int worst = 0;
  // One running index covers both pictures because each has a stride of exactly width * 4, without
  // padding.
  for (int i = 0; i < width * height; ++i) {
    EXPECT_EQ(back->pixels[i] >> 24, 0xFFu);
    for (int shift : {0, 8, 16}) {
      int d = std::abs(Channel(back->pixels[i], shift) - Channel(cover->pixels[i], shift));
      total += d;
      worst = std::max(worst, d);
    }
  }
  // The mean is taken over single channel values: 173 x 91 x 3 = 47229 of them.
  EXPECT_LT(double(total) / (width * height * 3), 3.0);
  EXPECT_LT(worst, 80);  // only around the hard edge
}

TEST(TuneresEntries, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  Library lib;
  auto write = lib.Entry<decltype(TuneresWriteJpegFile)>("TuneresWriteJpegFile");
  TempFolder folder;
  std::string path = folder.File("cover.jpg");
  WriteFile(path, {1, 2, 3});
  // No size and no pixels: refused by the argument check, before a temporary file is created.
  TuneresPicture empty{0, 0, 0, nullptr};
  EXPECT_EQ(write(&empty, path.c_str()), 0);
  EXPECT_EQ(write(nullptr, path.c_str()), 0);
  // This picture is valid, so the call passes the argument check and fails later, when the
  // temporary file cannot be created in a folder that does not exist.
  EXPECT_EQ(write(MakeCover(4, 4).get(), folder.File("no/such/folder.jpg").c_str()), 0);
  EXPECT_EQ(ReadFile(path).size(), 3u);
  // Counts the folder's entries: only cover.jpg may remain, with no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(TuneresEntries, OwnPicturesHaveTheirPromisedShapes) {
  Library lib;
  auto decode = lib.Entry<decltype(TuneresDecodeJpegResource)>("TuneresDecodeJpegResource");
  ASSERT_NE(decode, nullptr);
  int32_t w[3] = {}, h[3] = {};
  Picture logo(decode("JPEG", TUNERES_LOGO, &w[0], &h[0]));
  Picture mask(decode("JPEG", TUNERES_LOGO_MASK, &w[1], &h[1]));
  Picture strip(decode("JPEG", TUNERES_CONNECTING, &w[2], &h[2]));
  ASSERT_TRUE(logo && mask && strip);
  // The mask marks the logo's opaque pixels one for one, so both need the same size.
  EXPECT_EQ(w[0], w[1]);
  EXPECT_EQ(h[0], h[1]);
  // The strip stacks sixteen frames of equal height; as drawn, 16 x 40 = 640 rows.
  EXPECT_EQ(h[2] % 16, 0);
  EXPECT_GT(h[2], 0);

  // An id without a picture. w[0] still holds the logo's width here, so the zero below shows that
  // a failed call overwrites it.
  EXPECT_EQ(decode("JPEG", 107, &w[0], &h[0]), nullptr);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(decode("BITMAP", TUNERES_LOGO, nullptr, nullptr), nullptr);
  EXPECT_EQ(decode(nullptr, TUNERES_LOGO, nullptr, nullptr), nullptr);
}

// A valid baseline JPEG to damage: the library's own encoder writes it.
std::vector<unsigned char> SmallJpeg() {
  TempFolder folder;
  std::string path = folder.File("small.jpg");
  Library lib;
  auto write = lib.Entry<decltype(TuneresWriteJpegFile)>("TuneresWriteJpegFile");
  // An empty result stands for failure; the caller asserts on it.
  if (write == nullptr || write(MakeCover(64, 48).get(), path.c_str()) == 0) return {};
  return ReadFile(path);
}

// Offset of the frame header's height field (SOF0: FF C0, length, precision).
size_t FrameSizeOffset(const std::vector<unsigned char>& jpeg) {
  // The bound keeps all four size bytes, i + 5 to i + 8, inside the data. Zero can mean "not
  // found" because a real offset is at least 5.
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i + 5;
  }
  return 0;
}

TEST(TuneresDecoder, DamagedInputGivesNoPicture) {
  std::vector<unsigned char> good = SmallJpeg();
  ASSERT_FALSE(good.empty());
  // The undamaged bytes must decode first, or the refusals below would prove nothing.
  ASSERT_NE(Picture(TuneresDecodeJpegMemory(good.data(), good.size())), nullptr);
  size_t sof = FrameSizeOffset(good);
  ASSERT_NE(sof, 0u);

  // libjpeg reports data that ends early only as a warning; the decoder's Warn handler turns that
  // into a failure.
  auto truncated = std::vector<unsigned char>(good.begin(), good.begin() + long(good.size() * 2 / 3));
  // Ends right after the width, in the middle of the frame header.
  auto header_only = std::vector<unsigned char>(good.begin(), good.begin() + long(sof + 4));
  auto huge = good;  // 60000 x 60000: refused before any pixel is decoded
  // 0xEA60 is 60000. Even at 1/8 that leaves 7500 x 7500, about 56 megapixels, so no scale fits.
  huge[sof] = huge[sof + 2] = 0xEA;
  huge[sof + 1] = huge[sof + 3] = 0x60;
  auto too_many = good;  // 16000 x 16000: decoded at 2/8, where the data runs out
  // 0x3E80 is 16000. At 3/8 it would be 6000 x 6000 = 36 megapixels, over the limit; 2/8 gives
  // 4000 x 4000 = 16.
  too_many[sof] = too_many[sof + 2] = 0x3E;
  too_many[sof + 1] = too_many[sof + 3] = 0x80;
  auto zero_width = good;
  zero_width[sof + 2] = zero_width[sof + 3] = 0;
  auto no_magic = good;
  no_magic[1] = 0x00;
  std::vector<unsigned char> text = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {{"truncated", truncated}, {"header only", header_only}, {"absurd sides", huge},
               {"absurd pixel count", too_many}, {"zero width", zero_width},
               {"no start marker", no_magic}, {"not a JPEG", text}};
  for (const Case& c : cases) {
    // The wrapper frees a picture that is returned against expectation.
    EXPECT_EQ(Picture(TuneresDecodeJpegMemory(c.bytes.data(), c.bytes.size())), nullptr) << c.name;
  }
  EXPECT_EQ(TuneresDecodeJpegMemory(good.data(), 0), nullptr);
  EXPECT_EQ(TuneresDecodeJpegMemory(nullptr, 10), nullptr);
}

// A JPEG made by libjpeg itself, a row at a time: sizes the library's own
// encoder refuses, and progressive pictures.
std::vector<unsigned char> EncodeShades(int width, int height, bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the output itself and enlarges it as needed;
  // it belongs to the caller, hence the free below.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 50, TRUE);
  // Must follow jpeg_set_defaults, which would reset the scans to sequential, and precede the
  // start of compression.
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(size_t(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    // i / 3 is the pixel's column, so its three channels are equal and the picture is grey. Values
    // wrap at 256: column 200 in row 100 gives 300 - 256 = 44.
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i / 3 + cinfo.next_scanline);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<unsigned char> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// Large covers come scaled down by the decoder; only what cannot be decoded
// within the memory cap is refused, and says so.
TEST(TuneresEntries, LargePicturesAreScaledDownAndTooLargeOnesSaySo) {
  Library lib;
  auto decode = lib.Entry<decltype(TuneresDecodeJpegFileWhy)>("TuneresDecodeJpegFileWhy");
  ASSERT_NE(decode, nullptr);
  TempFolder folder;
  WriteFile(folder.File("scan.jpg"), EncodeShades(6000, 6000, false));
  // A progressive picture keeps every coefficient of its full size: 30000 x
  // 30000 needs gigabytes whatever the output scale (only its header is read).
  std::vector<unsigned char> vast = EncodeShades(64, 64, true);
  // Progressive files mark the frame header with FF C2, which FrameSizeOffset does not look for;
  // the size fields lie at the same distance from the marker.
  for (size_t i = 0; i + 9 < vast.size(); ++i) {
    if (vast[i] == 0xFF && vast[i + 1] == 0xC2) {
      vast[i + 5] = vast[i + 7] = 0x75;  // 0x7530 = 30000
      vast[i + 6] = vast[i + 8] = 0x30;
      break;
    }
  }
  WriteFile(folder.File("vast.jpg"), vast);
  WriteFile(folder.File("text.jpg"), {'n', 'o', 't'});
  struct Case {
    const char* file;
    int32_t width;  // 0: no picture
    int32_t height;
    int32_t problem;
  } cases[] = {
      {"scan.jpg", 5250, 5250, TUNERES_DECODED},  // 7/8: 27.6 of 32 megapixels
      {"vast.jpg", 0, 0, TUNERES_TOO_LARGE},
      {"text.jpg", 0, 0, TUNERES_DAMAGED},
      {"missing.jpg", 0, 0, TUNERES_UNREADABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Starting at -1, a value no case expects, shows that the call sets all three, also on
    // failure.
    int32_t width = -1, height = -1, problem = -1;
    Picture picture(decode(folder.File(c.file).c_str(), &width, &height, &problem));
    EXPECT_EQ(picture != nullptr, c.width > 0);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(TuneresEntries, UnreadableFilesGiveNoPicture) {
  Library lib;
  auto decode = lib.Entry<decltype(TuneresDecodeJpegFile)>("TuneresDecodeJpegFile");
  TempFolder folder;
  WriteFile(folder.File("empty.jpg"), {});
  ASSERT_EQ(mkfifo(folder.File("pipe.jpg").c_str(), 0600), 0);  // nobody writes: must not wait
  int32_t width = 7, height = 7;
  // File("") names the folder itself, which opens but is no regular file; neither is /dev/zero,
  // which would never reach an end.
  for (std::string path : {folder.File("empty.jpg"), folder.File("missing.jpg"), folder.File(""),
                           folder.File("pipe.jpg"), std::string("/dev/zero")}) {
    EXPECT_EQ(decode(path.c_str(), &width, &height), nullptr) << path;
    EXPECT_EQ(width, 0);
  }
  // The size pointers are optional, and a null path is refused like an unreadable file.
  EXPECT_EQ(decode(nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
