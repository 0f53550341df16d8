#include "rekka/pages/disc_list.h"

#include <algorithm>
#include <utility>

#include "platform/text/utf.h"
#include "rekka/bucket_form.h"
#include "rekka/catalogue_file.h"
#include "rekka/lookup_builder.h"
#include "rekka/lookup_form.h"
#include "rekka/record_form.h"
#include "rekka/text_fold.h"

namespace rekka::pages {

namespace {

// Appends a key whose byte order is the case-insensitive order of texts.
void AppendSortKey(std::string_view text, std::string* out) {
  size_t start = out->size();
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out->resize(start);
      std::u16string wide = vantrel::text::Utf8ToUtf16(text);
      for (char16_t& w : wide) w = FoldCase(w);
      out->append(vantrel::text::Utf16ToUtf8(wide));
      return;
    }
    out->push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
  }
}

}  // namespace

char LetterAt(size_t index) {
  if (index == 0) return kFilterDigits;
  if (index <= 26) return static_cast<char>('A' + index - 1);
  return kFilterOther;
}

size_t LetterIndexOf(char filter) {
  if (filter == kFilterDigits) return 0;
  if (filter >= 'A' && filter <= 'Z') return static_cast<size_t>(filter - 'A') + 1;
  if (filter == kFilterOther) return kLetterCount - 1;
  return kLetterCount;
}

size_t LetterIndexOfArtist(std::string_view artist) {
  auto first = artist.empty() ? 0 : static_cast<unsigned char>(artist[0]);
  if (first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 32);
  if (first >= '0' && first <= '9') return 0;
  if (first >= 'A' && first <= 'Z') return static_cast<size_t>(first - 'A') + 1;
  return kLetterCount - 1;
}

bool MatchesFilter(std::string_view artist, char filter) {
  size_t want = LetterIndexOf(filter);
  return want < kLetterCount && LetterIndexOfArtist(artist) == want;
}

CDiscList::CDiscList(uint32_t time_stamp, std::vector<ListedDisc> discs, TextArena texts)
    : time_stamp_(time_stamp), size_(discs.size()), texts_(std::move(texts)) {
  std::vector<uint8_t> letter_of(discs.size());
  for (size_t i = 0; i < discs.size(); ++i) {
    letter_of[i] = static_cast<uint8_t>(LetterIndexOfArtist(discs[i].artist));
    ++letters_[letter_of[i]].count;
  }
  for (Letter& l : letters_) l.discs.reserve(l.count);
  for (size_t i = 0; i < discs.size(); ++i) letters_[letter_of[i]].discs.push_back(discs[i]);
}

CDiscList::CDiscList(uint32_t time_stamp, const std::array<uint32_t, kLetterCount>& counts,
                     std::array<std::vector<uint32_t>, kLetterCount> ids)
    : time_stamp_(time_stamp) {
  for (size_t l = 0; l < kLetterCount; ++l) {
    letters_[l].count = counts[l];
    letters_[l].ids = std::move(ids[l]);
    size_ += counts[l];
  }
}

uint32_t CDiscList::CountOf(char filter) const {
  size_t i = LetterIndexOf(filter);
  return i < kLetterCount ? letters_[i].count : 0;
}

const std::vector<ListedDisc>& CDiscList::SortedOf(char filter, LetterSource* source) const {
  static const std::vector<ListedDisc> kNone;
  size_t i = LetterIndexOf(filter);
  if (i >= kLetterCount) return kNone;
  const Letter& letter = letters_[i];
  std::call_once(letter.sorted, [&letter, i, source] {
    if (!letter.ids.empty() && source) {
      source->ReadLetter(letter.ids, i, &letter.texts, &letter.discs);
      letter.ids = {};
    }
    SortListedDiscs(&letter.discs);
  });
  return letter.discs;
}

void SortListedDiscs(std::vector<ListedDisc>* discs) {
  // One key per disc, folded artist and folded title joined by a zero byte,
  // all in one buffer. The first eight bytes of each key, read big-endian,
  // decide most comparisons without touching the buffer; equal keys keep
  // the discs' order.
  struct Key {
    uint64_t prefix;
    uint32_t offset, size, index;
  };
  std::string arena;
  std::vector<Key> keys;
  keys.reserve(discs->size());
  for (size_t i = 0; i < discs->size(); ++i) {
    size_t offset = arena.size();
    AppendSortKey((*discs)[i].artist, &arena);
    arena.push_back('\0');
    AppendSortKey((*discs)[i].title, &arena);
    size_t size = arena.size() - offset;
    uint64_t prefix = 0;
    for (size_t b = 0; b < 8; ++b) {
      prefix = (prefix << 8) | (b < size ? static_cast<unsigned char>(arena[offset + b]) : 0u);
    }
    keys.push_back({prefix, static_cast<uint32_t>(offset), static_cast<uint32_t>(size),
                    static_cast<uint32_t>(i)});
  }
  std::string_view all = arena;
  std::sort(keys.begin(), keys.end(), [all](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int order = all.substr(a.offset, a.size).compare(all.substr(b.offset, b.size));
    return order != 0 ? order < 0 : a.index < b.index;
  });
  std::vector<ListedDisc> sorted;
  sorted.reserve(discs->size());
  for (const Key& k : keys) sorted.push_back((*discs)[k.index]);
  *discs = std::move(sorted);
}

bool AppendBucketDiscs(std::string_view bucket, TextArena* texts, std::vector<ListedDisc>* out,
                       const DiscChoice* choice, LookupTableBuilder* artists) {
  auto chosen = [choice](uint32_t id) {
    return std::binary_search(choice->ids->begin(), choice->ids->end(), id);
  };
  // Without a builder, the records after the last chosen one need no reading.
  auto end_of = [&](const std::vector<DirectoryEntry>& entries) {
    size_t end = entries.size();
    if (choice && !artists) {
      while (end > 0 && !chosen(entries[end - 1].id)) --end;
    }
    return end;
  };
  std::string converted;
  auto take = [&](const DirectoryEntry& entry, const ListingFields& fields) {
    const ListingField& artist = fields.artist;
    if (artists) {
      if (artist.kind == kKindInteger) {
        artists->AddInteger(entry.id, artist.integer);
      } else if (artist.kind == kKindText) {
        artists->AddText(entry.id, StoredTextAsUtf8(artist.text, &converted));
      } else {
        artists->AddNoValue(entry.id);
      }
    }
    if (entry.in_use != 1) return;
    if (choice) {
      if (!chosen(entry.id)) return;
      if (choice->no_artist ? !artist.IsNoValue()
                            : choice->letter < kLetterCount &&
                                  LetterIndexOfArtist(ShownText(artist, kUnknownArtist, &converted)) !=
                                      choice->letter) {
        return;
      }
    }
    out->push_back(ListedDiscOf(entry.id, fields, texts));
  };
  return Ok(VisitListingRecords(bucket, end_of, take));
}

HRESULT ReadListedDiscs(CatalogueFile* file, TextArena* texts, std::vector<ListedDisc>* out,
                        LookupTableBuilder* artists, bool* damaged) {
  if (damaged) *damaged = false;
  return file->VisitBuckets([=](const std::u16string&, std::string_view bytes) {
    if (!AppendBucketDiscs(bytes, texts, out, nullptr, artists) && damaged) *damaged = true;
    return S_OK;
  });
}

}  // namespace rekka::pages
