/*
 * Turns typed text into a ManualDisc, from an id alone or from frame offsets, and writes the track
 * fields of a table into a record. Both parsers return true with *disc replaced, or false with the
 * message in *why. ParseTocText checks the offsets, packs them as MSF positions and takes the id
 * from the table that FillDiscTable builds; PutTocFields can then store that table.
 */
#include "rekkaapp/properties/manual_disc.h"

#include <QRegularExpression>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "tunelib/discid/disc_id.h"

namespace rekkaapp {

namespace {

// Positions are MSF values with the minutes in one byte.
constexpr long kMostFrames = 255L * 60 * 75 + 59 * 75 + 74;
constexpr int kMostTracks = 99;

// There are 75 frames in a second and 4500 in a minute; minutes go in the low byte, then seconds,
// then frames. 20262 is 4:30:12, packed as 0x0C1E04. Above kMostFrames the minutes would spill
// into the seconds byte.
uint32_t FramesToMsf(long frames) {
  const auto minutes = static_cast<uint32_t>(frames / 4500);
  const auto seconds = static_cast<uint32_t>((frames / 75) % 60);
  const auto rest = static_cast<uint32_t>(frames % 75);
  return minutes | seconds << 8 | rest << 16;
}

void PutInt(ICatalogueRecord* record, const std::string& name, int32_t value) {
  VARIANT v = vantrel::com::MakeInt32Variant(value);
  record->PutField(vantrel::text::Utf8ToUtf16(name).c_str(), &v);
}

}  // namespace

bool ParseDiscIdText(const QString& text, ManualDisc* disc, QString* why) {
  static const QRegularExpression hex8(QStringLiteral("^[0-9A-Fa-f]{8}$"));
  const QString id = text.trimmed();
  if (!hex8.match(id).hasMatch()) {
    *why = QStringLiteral("A disc ID is eight hexadecimal digits, such as 1502fb03.");
    return false;
  }
  // The pattern has already proved eight hexadecimal digits, which fit 32 bits, so the conversion
  // needs no check.
  const uint32_t value = id.toUInt(nullptr, 16);
  if (value == 0 || value == 0xFFFFFFFFu) {
    *why = QStringLiteral("%1 is not the ID of a disc.").arg(id);
    return false;
  }
  *disc = ManualDisc{};
  disc->id = value;
  return true;
}

bool ParseTocText(const QString& text, ManualDisc* disc, QString* why) {
  static const QRegularExpression gaps(QStringLiteral("[\\s,]+"));
  const QStringList parts = text.trimmed().split(gaps, Qt::SkipEmptyParts);
  std::vector<long> frames;
  for (const QString& part : parts) {
    bool ok = false;
    const long value = part.toLong(&ok);
    if (!ok || value < 0 || value > kMostFrames) {
      *why = QStringLiteral("\"%1\" is not a frame offset.").arg(part);
      return false;
    }
    if (!frames.empty() && value <= frames.back()) {
      *why = QStringLiteral("Each offset must be larger than the one before it.");
      return false;
    }
    frames.push_back(value);
  }
  // The last number is the lead-out, so four offsets make three tracks, and empty text makes -1.
  // The range check must come before the copy, because positions has room for 99 starts and the
  // lead-out.
  const int tracks = static_cast<int>(frames.size()) - 1;
  if (tracks < 1 || tracks > kMostTracks) {
    *why = QStringLiteral("Give the start of each track (1 to 99) and then the lead-out, in frames.");
    return false;
  }
  uint32_t positions[kMostTracks + 1] = {};
  for (size_t i = 0; i < frames.size(); ++i) positions[i] = FramesToMsf(frames[i]);
  *disc = ManualDisc{};
  disc->has_toc = true;
  FillDiscTable(&disc->table, tracks, positions);
  for (int i = 0; i < tracks; ++i) disc->table.audio[i] = true;
  disc->id = disc->table.disc_id;
  // *disc is already overwritten here, so a caller may use it only after true.
  if (disc->id == 0 || disc->id == 0xFFFFFFFFu) {
    *why = QStringLiteral("This table of contents gives no disc ID.");
    return false;
  }
  return true;
}

void PutTocFields(ICatalogueRecord* record, const DiscTable& table) {
  PutInt(record, "TrackCount", table.track_count);
  PutInt(record, "1stTrackOffset", table.frame_offsets[0]);
  // The table counts tracks from 0 and the field names from 1: index 0 goes to "Time1".
  for (int i = 0; i < table.track_count; ++i) {
    PutInt(record, "Time" + std::to_string(i + 1), TrackTimeField(table, i));
  }
}

}  // namespace rekkaapp
