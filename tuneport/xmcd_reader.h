// The reader of CDDB disc files (xmcd format; see FORMATS.md): fed one line
// at a time, it collects the disc ids, the disc title, the track titles and,
// when asked for, the frame offsets and the disc length of the comment
// header. A file may hold one disc or many after one another.
//
// A record starts at a line beginning with "# xmcd" and ends at a line
// beginning with "." or "EXTD=" (or at the end of the file). A record with a
// malformed DISCID line or a track title out of order is broken and is not
// handed out. Memory stays bounded by the limits below whatever the input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tuneport {

struct XmcdDisc {
  std::vector<uint32_t> ids;
  std::string title;                // disc title, UTF-8
  std::vector<std::string> tracks;  // track titles from track 0, UTF-8
  std::vector<uint32_t> offsets;    // frame offsets of the header
  int32_t disc_length = 0;          // seconds; 0 when absent
};

class XmcdReader {
 public:
  // A record with more track titles, or more text than this, is broken;
  // offsets beyond kMaxTracks end the offset list.
  static constexpr size_t kMaxTracks = 9999;
  static constexpr size_t kMaxRecordText = 16u << 20;

  explicit XmcdReader(bool extract_times) : extract_times_(extract_times) {}

  enum class Event {
    kNone,
    kRecordEnded,  // the line ended a record; disc_ready() tells if it is intact
  };
  // line without its line end.
  Event Feed(std::string_view line);
  // At the end of the file: true when a record was still open and is intact.
  bool Finish();

  // After kRecordEnded or a true Finish: whether the record can be stored,
  // and the record itself (texts converted to UTF-8).
  bool disc_ready() const { return ready_; }
  const XmcdDisc& disc() const { return disc_; }

 private:
  void Start();
  void End();
  void ReadDataLine(std::string_view line);
  void ReadDiscIds(std::string_view list);
  void ReadTrackTitle(std::string_view line);
  void ExamineComment(std::string_view line);
  void AddText(std::string* to, std::string_view text);

  bool extract_times_;
  XmcdDisc disc_;
  bool in_record_ = false;
  bool broken_ = false;
  bool in_offsets_ = false;
  bool ready_ = false;
  size_t text_bytes_ = 0;
};

}  // namespace tuneport
