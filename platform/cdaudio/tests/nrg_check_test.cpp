// Nero images: well-formed ones open through libcdio, damaged footers and
// chunk lists are refused before libcdio sees them.
#include "platform/cdaudio/nrg_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/medium.h"
#include "platform/cdaudio/tests/disc_fixture.h"

namespace vantrel::cdaudio {
namespace {

void PutBig(std::string* out, uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) out->push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

std::string Chunk(const std::string& id, const std::string& data) {
  std::string chunk = id;
  PutBig(&chunk, data.size(), 4);
  return chunk + data;
}

// An audio image as Nero writes a track-at-once disc: the tracks' sectors,
// then ETN2 (or ETNF for version 1) extents, SINF, MTYP, END! and the footer.
struct NrgImage {
  bool version1 = false;
  std::vector<int> track_sectors = {75, 150};
  std::string extra_chunks;  // before END!

  std::string Bytes() const {
    std::string data, extents;
    uint64_t start = 0;
    for (int sectors : track_sectors) {
      for (int s = 0; s < sectors; ++s) data += std::string(2352, static_cast<char>(s & 0x7F));
      const uint64_t length = static_cast<uint64_t>(sectors) * 2352;
      PutBig(&extents, start, version1 ? 4 : 8);
      PutBig(&extents, length, version1 ? 4 : 8);
      PutBig(&extents, 7, 4);  // audio
      PutBig(&extents, start / 2352, 4);
      PutBig(&extents, 0, version1 ? 4 : 8);
      start += length;
    }
    std::string sessions, media;
    PutBig(&sessions, track_sectors.size(), 4);
    PutBig(&media, 1, 4);
    const std::string chunks = Chunk(version1 ? "ETNF" : "ETN2", extents) + Chunk("SINF", sessions) +
                               Chunk("MTYP", media) + extra_chunks + Chunk("END!", "");
    std::string footer = version1 ? "NERO" : "NER5";
    PutBig(&footer, data.size(), version1 ? 4 : 8);
    return data + chunks + footer;
  }
};

std::string WriteFile(const test::TempFolder& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder.File(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

HRESULT Check(const std::string& bytes) { return CheckNrgTail(bytes, bytes.size()); }

// One CD-Text pack; flags: 0x80 double-byte text, block number << 4. The CRC
// stays zero: libcdio does not look at it.
std::string TextPack(int kind, int track, int sequence, const std::string& text, int flags = 0) {
  std::string pack{static_cast<char>(kind), static_cast<char>(track), static_cast<char>(sequence),
                   static_cast<char>(flags)};
  return pack + (text + std::string(12, '\0')).substr(0, 12) + std::string(2, '\0');
}

// The three size packs that close a block of tracks first..last; the second
// counts the size packs (three, unless it lies).
std::string SizePacks(int sequence, int flags, int first, int last, int size_packs = 3) {
  return TextPack(0x8F, 0, sequence, std::string{'\0', static_cast<char>(first), static_cast<char>(last)}, flags) +
         TextPack(0x8F, 1, sequence + 1, std::string(7, '\0') + static_cast<char>(size_packs), flags) +
         TextPack(0x8F, 2, sequence + 2, std::string(4, '\0') + "\x09", flags);  // English
}

// Disc "Album" by "Artist", tracks "Song1" and "Song2".
std::string AlbumText(int flags = 0) {
  return TextPack(0x80, 0, 0, std::string("Album\0Song1\0", 12), flags) + TextPack(0x80, 2, 1, "Song2", flags) +
         TextPack(0x81, 0, 2, "Artist", flags) + SizePacks(3, flags, 1, 2);
}

NrgImage WithCdText(const std::string& packs) {
  NrgImage image;
  image.track_sectors = {1, 2};
  image.extra_chunks = Chunk("CDTX", packs);
  return image;
}

TEST(NrgCheck, WellFormedImagesOfBothVersionsPlayThroughLibcdio) {
  test::TempFolder folder;
  for (bool version1 : {false, true}) {
    SCOPED_TRACE(version1);
    NrgImage image;
    image.version1 = version1;
    const std::string path = WriteFile(folder, "disc.nrg", image.Bytes());
    ASSERT_EQ(CheckNrgFile(path), S_OK);
    auto medium = OpenImageMedium(path, {});
    ASSERT_EQ(medium->Probe(), MediumState::kReady) << CdErrorText(medium->LastError());
    ASSERT_EQ(medium->Toc().TrackCount(), 2);
    EXPECT_TRUE(medium->Toc().tracks[1].audio);
    EXPECT_EQ(medium->Toc().TrackLength(2), 150);
    auto reader = medium->OpenReader();
    ASSERT_NE(reader, nullptr);
    uint8_t sector[2352];
    ASSERT_EQ(reader->Seek(medium->Toc().tracks[0].start + 5), S_OK);
    ASSERT_EQ(reader->Next(sector), S_OK);
    EXPECT_EQ(sector[100], 5);
  }
}

// CD-Text as writers put it: one language or two, a track that repeats the
// performer of the one before (TAB), double-byte text. libcdio reads each.
TEST(NrgCheck, CdTextChunksThatLibcdioReadsAreAccepted) {
  const std::string two_languages = AlbumText() + TextPack(0x80, 0, 0, std::string("Album\0Lied1\0", 12), 0x10) +
                                    TextPack(0x80, 2, 1, "Lied2", 0x10) + SizePacks(2, 0x10, 1, 2);
  const std::string repeated = TextPack(0x81, 0, 0, std::string("Band\0Solo\0\t\0", 12)) + SizePacks(1, 0, 1, 2);
  const std::string wide = TextPack(0x80, 0, 0, std::string("\x30\x42\x30\x44\0\0", 6), 0x80) + SizePacks(1, 0x80, 1, 2);
  test::TempFolder folder;
  for (const std::string& packs : {AlbumText(), two_languages, repeated, wide}) {
    const std::string path = WriteFile(folder, "text.nrg", WithCdText(packs).Bytes());
    ASSERT_EQ(CheckNrgFile(path), S_OK);
    auto medium = OpenImageMedium(path, {});
    ASSERT_EQ(medium->Probe(), MediumState::kReady) << CdErrorText(medium->LastError());
    EXPECT_EQ(medium->Toc().TrackCount(), 2);
  }
  auto medium = OpenImageMedium(WriteFile(folder, "album.nrg", WithCdText(AlbumText()).Bytes()), {});
  ASSERT_EQ(medium->Probe(), MediumState::kReady);
  EXPECT_EQ(medium->Toc().text.artist, "Artist");
  EXPECT_EQ(medium->Toc().text.title, "Album");
  EXPECT_EQ(medium->Toc().text.track_titles, (std::vector<std::string>{"Song1", "Song2"}));
}

// CD-Text that libcdio fails to read, which made it free its CD-Text twice.
TEST(NrgCheck, DamagedCdTextChunksAreRefused) {
  std::string long_title;
  for (int i = 0; i < 22; ++i) long_title += TextPack(0x80, 0, i, std::string(12, 'x'));
  std::string packs_of_known_kinds;
  for (int i = 0; i < 4; ++i) packs_of_known_kinds += TextPack(0x80 + i, i, i, "text");
  const struct {
    const char* what;
    std::string packs;
  } cases[] = {
      {"no packs at all", ""},
      {"part of a pack", AlbumText().substr(0, 17)},
      {"garbage", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12", 18) +
                      std::string(18, '\xee')},
      {"packs without size packs", packs_of_known_kinds},
      {"size packs that count two of themselves", TextPack(0x80, 0, 0, "Album") + SizePacks(1, 0, 1, 2, 2)},
      {"a title longer than libcdio's buffer", long_title + SizePacks(22, 0, 1, 2)},
      {"the first track as the one before it", TextPack(0x81, 1, 0, std::string("\t\0", 2)) + SizePacks(1, 0, 1, 2)},
      {"size packs only before the last block",
       AlbumText() + TextPack(0x80, 0, 0, std::string("Album\0", 6), 0x10)},
  };
  test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = WithCdText(c.packs).Bytes();
    EXPECT_EQ(Check(bytes), CDAUDIO_E_BAD_IMAGE);
    auto medium = OpenImageMedium(WriteFile(folder, "damaged.nrg", bytes), {});
    EXPECT_EQ(medium->Probe(), MediumState::kNoDisc);
    EXPECT_EQ(medium->LastError(), CDAUDIO_E_BAD_IMAGE);
  }
}

// Every way the end of a file can lie about the rest of it.
TEST(NrgCheck, DamagedFootersAndChunkListsAreRefused) {
  const std::string good = NrgImage().Bytes();
  const size_t footer = good.size() - 12;
  const size_t list = good.size() - 12 - (8 + 64) - (8 + 4) - (8 + 4) - 8;
  auto with = [&](size_t at, const std::string& bytes) {
    std::string damaged = good;
    damaged.replace(at, bytes.size(), bytes);
    return damaged;
  };
  auto big = [](uint64_t value, int width) {
    std::string out;
    PutBig(&out, value, width);
    return out;
  };
  NrgImage no_tracks;
  no_tracks.track_sectors.clear();
  NrgImage too_many;
  too_many.track_sectors.assign(100, 1);
  NrgImage nested;
  nested.extra_chunks = Chunk("NER5", std::string(8, '\0'));
  NrgImage short_dao;
  short_dao.extra_chunks = Chunk("DAOX", std::string(22 + 41, '\0'));
  NrgImage second_cue;
  second_cue.extra_chunks = Chunk("CUEX", std::string(16, '\0'));
  // libcdio leaks what the first of two of these gave it.
  NrgImage second_dao;
  second_dao.extra_chunks = Chunk("DAOX", std::string(22 + 2 * 42, '\0')) + Chunk("DAOI", std::string(22 + 2 * 30, '\0'));
  NrgImage second_text = WithCdText(AlbumText());
  second_text.extra_chunks += second_text.extra_chunks;
  NrgImage odd_sinf;
  odd_sinf.extra_chunks = Chunk("SINF", std::string(5, '\0'));
  // The lead-in and 200 points: libcdio starts a hundredth track on the last.
  std::string points;
  PutBig(&points, 0, 4);
  PutBig(&points, static_cast<uint32_t>(-150), 4);
  for (int i = 1; i <= 200; ++i) {
    PutBig(&points, 0, 4);
    PutBig(&points, static_cast<uint64_t>(i), 4);
  }
  std::string cue_points = std::string(2352, '\0') + Chunk("CUEX", points) + Chunk("END!", "") + "NER5";
  PutBig(&cue_points, 2352, 8);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"the damaged 24-byte file",
       std::string("\x10\x45\xfd\x02\x09\x69\xe6\x3b\x3a\xa1\xdf\x15NER5\xaa\x6d\x61\xe9\x66\xb2\xfb\xa4", 24)},
      {"no footer", good.substr(0, footer)},
      {"a list offset past the file", with(footer + 4, big(good.size() * 2, 8))},
      {"a list offset inside the footer", with(footer + 4, big(footer + 2, 8))},
      {"a list without END!", with(good.size() - 20, "XXXX")},
      {"a chunk longer than the list", with(list + 4, big(0x7FFFFFF0, 4))},
      {"an extent past the data", with(list + 8 + 32 + 8, big(1 << 30, 8))},
      {"an extent of part of a sector", with(list + 8 + 8 + 4, big(150 * 2352 - 1, 4))},
      {"an extent of an unknown mode", with(list + 8 + 16 + 3, "\x09")},
      {"an extent starting off its sector", with(list + 8 + 32 + 7, "\x01")},
      {"no track at all", no_tracks.Bytes()},
      {"a hundred tracks", too_many.Bytes()},
      {"a footer inside the list", nested.Bytes()},
      {"a DAOX too short for its tracks", short_dao.Bytes()},
      {"a second track list", second_cue.Bytes()},
      {"a second DAO chunk", second_dao.Bytes()},
      {"a second CD-Text chunk", second_text.Bytes()},
      {"a session chunk of the wrong size", odd_sinf.Bytes()},
      {"a cue list starting a hundredth track", cue_points},
      {"a few bytes", "NER5"},
  };
  test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.bytes), CDAUDIO_E_BAD_IMAGE);
    auto medium = OpenImageMedium(WriteFile(folder, "damaged.nrg", c.bytes), {});
    EXPECT_EQ(medium->Probe(), MediumState::kNoDisc);
    EXPECT_EQ(medium->LastError(), CDAUDIO_E_BAD_IMAGE);
  }
}

// Files that end in "NER5" and eight random bytes crashed libcdio's reader
// more often than not; none gets to it now.
TEST(NrgCheck, RandomFootersNeverReachLibcdio) {
  test::TempFolder folder;
  std::mt19937 random(20261218);
  for (int i = 0; i < 36; ++i) {
    std::string bytes;
    for (int b = 0; b < 12; ++b) bytes.push_back(static_cast<char>(random()));
    bytes += "NER5";
    for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<char>(random()));
    auto medium = OpenImageMedium(WriteFile(folder, "random.nrg", bytes), {});
    EXPECT_EQ(medium->Probe(), MediumState::kNoDisc);
    EXPECT_EQ(medium->LastError(), CDAUDIO_E_BAD_IMAGE);
  }
}

}  // namespace
}  // namespace vantrel::cdaudio
