#include "tunelib/cddb/reply_text.h"

#include "platform/text/utf.h"

namespace vantrel::cddb {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length a UTF-8 lead byte announces, 0 for a byte that cannot lead.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Start of a final, incomplete UTF-8 sequence, or text.size() if none.
size_t IncompleteTail(std::string_view text) {
  size_t back = 0;
  while (back < 3 && back < text.size() &&
         IsContinuation(static_cast<unsigned char>(text[text.size() - 1 - back]))) {
    ++back;
  }
  if (back == text.size()) return text.size();
  size_t lead = text.size() - 1 - back;
  size_t want = SequenceLength(static_cast<unsigned char>(text[lead]));
  return want > back + 1 ? lead : text.size();
}

}  // namespace

std::string_view TrimTrailingSpaces(std::string_view field) {
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

std::string StripControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\t') {
      out.push_back(' ');
    } else if (c < 0x20 || c == 0x7F) {
      continue;
    } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      ++i;  // U+0080..U+009F
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string ReplyFieldToUtf8(std::string_view field) {
  if (text::IsValidUtf8(field)) return StripControls(field);
  if (field.size() >= kFieldMax) {
    std::string_view head = field.substr(0, IncompleteTail(field));
    if (head.size() < field.size() && text::IsValidUtf8(head)) return StripControls(head);
  }
  return StripControls(text::Latin1ToUtf8(field));
}

std::string CutUtf8(std::string_view utf8, size_t max_bytes) {
  if (utf8.size() <= max_bytes) return std::string(utf8);
  size_t end = max_bytes;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(utf8[end]))) --end;
  return std::string(utf8.substr(0, end));
}

}  // namespace vantrel::cddb
