#include "platform/registry/hive_codec.h"

#include <charconv>
#include <vector>

namespace vantrel::registry::internal {

namespace {

// Version 2 files end with the end line, so that a file cut short anywhere
// is told from a whole one; version 1 files (written by earlier releases)
// have no end line and still read.
constexpr std::string_view kHeader = "vantrel-registry 2";
constexpr std::string_view kHeaderVersion1 = "vantrel-registry 1";
constexpr std::string_view kEndLine = "end";

// Writes the escapes that ReadQuoted undoes, so a line feed in a name or text cannot end the line.
// A byte 0x07 becomes \x07, while bytes from 0x80 up pass unchanged and leave UTF-8 readable.
void AppendQuoted(std::string* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out->push_back('"');
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out->append("\\\\"); break;
      case '"': out->append("\\\""); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out->append("\\x");
          out->push_back(kHex[byte >> 4]);
          out->push_back(kHex[byte & 0xF]);
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

void EncodeValues(std::string* out, const KeyNode& key) {
  // The map's folded key is not written; the name goes out as stored in the value.
  for (const auto& [folded, value] : key.values) {
    out->append("value ");
    AppendQuoted(out, value.name);
    if (value.type == ValueType::Dword) {
      out->append(" dword ");
      out->append(std::to_string(value.dword));
    } else {
      out->append(" sz ");
      AppendQuoted(out, value.text);
    }
    out->push_back('\n');
  }
}

// The path holds the names from the top down to this key and is shared by the whole recursion, so
// each push needs its pop. A key B below A gives: key "A" "B". Since the path is complete, a key
// line can be read without the lines before it.
void EncodeKey(std::string* out, const KeyNode& key, std::vector<const std::string*>* path) {
  out->append("key");
  for (const std::string* name : *path) {
    out->push_back(' ');
    AppendQuoted(out, *name);
  }
  out->push_back('\n');
  EncodeValues(out, key);
  for (const auto& [folded, child] : key.subkeys) {
    path->push_back(&child->name);
    EncodeKey(out, *child, path);
    path->pop_back();
  }
}

// One token of a line: a bare word or a quoted string (already unescaped).
struct Token {
  bool quoted = false;
  std::string text;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects *pos at the opening quote and moves it past the closing one only on success. On failure
// out may already hold part of the text.
bool ReadQuoted(std::string_view line, size_t* pos, std::string* out) {
  size_t i = *pos + 1;  // after the opening quote
  while (i < line.size()) {
    char c = line[i];
    auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    // The encoder escapes these bytes, so a raw one is a sign of damage.
    if (byte < 0x20 || byte == 0x7F) return false;
    if (c != '\\') {
      out->push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= line.size()) return false;
    char e = line[i + 1];
    i += 2;
    switch (e) {
      case '\\': out->push_back('\\'); break;
      case '"': out->push_back('"'); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case 'x': {
        // Both hex digits must lie within the line; i already stands after the x.
        if (i + 1 >= line.size()) return false;
        int hi = HexDigit(line[i]);
        int lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return false;  // unterminated
}

// A line of blanks alone succeeds with no tokens, so callers must check for that before they look
// at the first one.
bool Tokenize(std::string_view line, std::vector<Token>* tokens) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    Token token;
    if (c == '"') {
      token.quoted = true;
      if (!ReadQuoted(line, &i, &token.text)) return false;
      // A quoted token must be followed by a separator or the line's end.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t') return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
        char w = line[i];
        // Enough for the keywords and decimal numbers; a capital letter or other sign outside
        // quotes makes the line malformed.
        bool word_char = (w >= 'a' && w <= 'z') || (w >= '0' && w <= '9') || w == '-';
        if (!word_char) return false;
        token.text.push_back(w);
        ++i;
      }
    }
    tokens->push_back(std::move(token));
  }
  return true;
}

bool ParseDword(const std::string& text, uint32_t* value) {
  // 4294967295 has ten digits, so longer texts are refused, even with leading zeros. Ten digits
  // can still be too large, such as 4294967296, which the comparison after parsing catches.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v > 0xFFFFFFFFu) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

bool IsBare(const Token& t, std::string_view word) { return !t.quoted && t.text == word; }

// Applies one line to the tree. *current is the key that value lines go to.
bool DecodeLine(const std::vector<Token>& tokens, KeyNode* root, KeyNode** current) {
  if (IsBare(tokens[0], "key")) {
    if (tokens.size() < 2) return false;
    // All names are checked before the first key is created, so a refused line adds nothing to the
    // tree.
    for (size_t i = 1; i < tokens.size(); ++i) {
      const Token& name = tokens[i];
      if (!name.quoted || name.text.empty() || name.text.find('\\') != std::string::npos) {
        return false;
      }
    }
    // Paths start at the root, not at the current key; each step goes one level down.
    KeyNode* key = root;
    for (size_t i = 1; i < tokens.size(); ++i) {
      bool created = false;
      key = CreateKeyPath(*key, tokens[i].text, &created);
    }
    *current = key;
    return true;
  }
  // Exactly four tokens are needed, for example: value "Size" dword 12. The number must be bare
  // and a string quoted, so a type that does not match its data is refused.
  if (IsBare(tokens[0], "value")) {
    if (tokens.size() != 4 || !tokens[1].quoted) return false;
    Value value;
    value.name = tokens[1].text;
    if (IsBare(tokens[2], "sz") && tokens[3].quoted) {
      value.type = ValueType::String;
      value.text = tokens[3].text;
    } else if (IsBare(tokens[2], "dword") && !tokens[3].quoted) {
      value.type = ValueType::Dword;
      if (!ParseDword(tokens[3].text, &value.dword)) return false;
    } else {
      return false;
    }
    PutValue(**current, std::move(value));
    return true;
  }
  return false;
}

}  // namespace

std::string EncodeHive(const KeyNode& root) {
  std::string out(kHeader);
  out.push_back('\n');
  EncodeValues(&out, root);
  std::vector<const std::string*> path;
  for (const auto& [folded, child] : root.subkeys) {
    path.push_back(&child->name);
    EncodeKey(&out, *child, &path);
    path.pop_back();
  }
  out.append(kEndLine);
  out.push_back('\n');
  return out;
}

namespace {

// Whether a damaged line may have been a key line (or have swallowed one
// when its end of line was lost): its first bytes are "key" or one bit away
// from it, or it holds a key line's start further on.
bool MayHaveBeenKeyLine(std::string_view line) {
  constexpr std::string_view kKey = "key";
  if (line.size() >= 3) {
    int bits = 0;
    for (size_t i = 0; i < 3; ++i) {
      bits += __builtin_popcount(static_cast<unsigned char>(line[i] ^ kKey[i]));
    }
    // For example, "kay" differs from "key" in one bit and counts, while the start of "value" is
    // well beyond that.
    if (bits <= 1) return true;
  }
  return line.find("key \"") != std::string_view::npos;
}

std::string DescribeLines(const std::vector<size_t>& lines) {
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (size_t i = 0; i < lines.size() && i < 8; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(lines[i]);
  }
  if (lines.size() > 8) text += " and " + std::to_string(lines.size() - 8) + " more";
  return text + (lines.size() == 1 ? " is malformed" : " are malformed");
}

std::string DescribeDamage(const std::vector<size_t>& lines, bool cut_short) {
  std::string text = lines.empty() ? "" : DescribeLines(lines);
  if (cut_short) text += std::string(text.empty() ? "" : "; ") + "the file is cut short";
  return text;
}

}  // namespace

HRESULT DecodeHive(std::string_view text, KeyNode* root, std::string* error) {
  // The writer never leaves a file empty: an empty one lost its text.
  if (text.empty()) {
    if (error) *error = "the file is empty";
    return STG_E_DOCFILECORRUPT;
  }
  KeyNode* current = root;
  // After a damaged key line the values that follow belong to a key we do
  // not know: they are dropped until the next good key line.
  bool orphaned = false;
  bool sealed = false;  // a version 2 file: its end line must close it
  bool ended = false;   // the end line was read; nothing may follow it
  std::vector<size_t> damaged;
  size_t line_number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool terminated = end != std::string_view::npos;
    if (!terminated) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    // In a sealed file a last line without its line end lost its tail:
    // what is left of it may read as something else ("dword 4" of 42).
    if (sealed && !terminated) {
      if (ended) damaged.push_back(line_number);
      break;
    }
    bool ok;
    const bool after_end = ended;
    if (line_number == 1) {
      sealed = line == kHeader;
      ok = sealed || line == kHeaderVersion1;
    } else if (sealed && line == kEndLine) {
      ok = !ended;
      ended = true;
    } else if (line.empty() || line[0] == '#') {
      ok = true;
    } else {
      std::vector<Token> tokens;
      ok = Tokenize(line, &tokens);
      if (ok && !tokens.empty()) {
        if (orphaned && IsBare(tokens[0], "value")) continue;
        ok = DecodeLine(tokens, root, &current);
        if (ok && IsBare(tokens[0], "key")) orphaned = false;
      }
      if (!ok && MayHaveBeenKeyLine(line)) orphaned = true;
    }
    // Lines after the end line still read, but the file is not whole.
    if (!ok || after_end) damaged.push_back(line_number);
  }
  const bool cut_short = sealed && !ended;
  if (damaged.empty() && !cut_short) return S_OK;
  if (error) *error = DescribeDamage(damaged, cut_short);
  return STG_E_DOCFILECORRUPT;
}

}  // namespace vantrel::registry::internal
