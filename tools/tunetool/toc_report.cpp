/*
 * Formats one disc's table of contents, either as aligned text for people or as a single JSON
 * object on one line. Both forms walk the same tracks and take the start times from the report's
 * positions, but the frame counts from its disc table, so the caller must have filled both
 * consistently. Entry track_count of either array is the lead-out, which closes the last track.
 */
#include "tools/tunetool/toc_report.h"

#include <cstdio>

#include "platform/cdaudio/position.h"

namespace cd = vantrel::cdaudio;

namespace {

std::string Msf(uint32_t msf) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", cd::MsfMinutes(msf), cd::MsfSeconds(msf),
                cd::MsfFrames(msf));
  return text;
}

std::string Duration(int frames) { return Msf(cd::FramesToMsf(frames)); }

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters
    // below without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      // The escape is six characters plus the terminating zero, so eight bytes are enough.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool HasAudio(const DiscTable& table) {
  for (int i = 0; i < table.track_count; ++i) {
    if (table.audio[i]) return true;
  }
  return false;
}

}  // namespace

std::string TocText(const TocReport& report) {
  const DiscTable& t = report.table;
  std::string text = "Drive " + report.drive_label + "\n";
  text += "Track  Start     Offset  Length    Type\n";
  for (int i = 0; i < t.track_count; ++i) {
    char line[96];
    // A track's length is the next offset minus its own: offsets 150 and 15150 give 15000 frames.
    // For the last track the next entry is the lead-out. Track numbers are the index plus one.
    std::snprintf(line, sizeof line, "%5d  %s  %6d  %s  %s\n", i + 1, Msf(report.positions[i]).c_str(),
                  t.frame_offsets[i], Duration(t.frame_offsets[i + 1] - t.frame_offsets[i]).c_str(),
                  t.audio[i] ? "audio" : "data");
    text += line;
  }
  char line[160];
  std::snprintf(line, sizeof line, "Lead-out  %s  %d\n", Msf(report.positions[t.track_count]).c_str(),
                t.frame_offsets[t.track_count]);
  text += line;
  text += "Disc id   " + FormatDiscId(t.disc_id) + "\n";
  text += "Seconds   " + std::to_string(t.disc_seconds) + "\n";
  text += "Media id  " + (report.identity.empty() ? std::string("(none)") : report.identity) + "\n";
  text += CddbQueryLine(t) + "\n";
  if (!HasAudio(t)) text += "No audio tracks: the player treats this disc as an empty drive.\n";
  return text;
}

std::string TocJson(const TocReport& report) {
  const DiscTable& t = report.table;
  std::string json = "{\"drive\": " + JsonString(report.drive_label) +
                     ", \"discid\": \"" + FormatDiscId(t.disc_id) + "\", \"tracks\": [";
  // The separator goes before each track but the first, so a table without tracks still gives a
  // valid empty array.
  for (int i = 0; i < t.track_count; ++i) {
    if (i > 0) json += ", ";
    json += "{\"number\": " + std::to_string(i + 1) + ", \"offset\": " +
            std::to_string(t.frame_offsets[i]) + ", \"msf\": \"" + Msf(report.positions[i]) +
            "\", \"frames\": " + std::to_string(t.frame_offsets[i + 1] - t.frame_offsets[i]) +
            ", \"audio\": " + (t.audio[i] ? "true" : "false") + "}";
  }
  json += "], \"leadout\": " + std::to_string(t.frame_offsets[t.track_count]) +
          ", \"seconds\": " + std::to_string(t.disc_seconds) +
          ", \"mediaid\": " + JsonString(report.identity) +
          ", \"query\": " + JsonString(CddbQueryLine(t)) + "}\n";
  return json;
}
