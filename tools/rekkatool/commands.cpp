#include "tools/rekkatool/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "include/catalogue.h"
#include "include/catalogue_repair.h"
#include "platform/com/ref.h"
#include "platform/com/task_memory.h"
#include "platform/com/variant.h"
#include "platform/storage/compound_file.h"
#include "platform/text/utf.h"
#include "rekka/bucket_form.h"
#include "rekka/bucket_journal.h"
#include "rekka/catalogue_check.h"
#include "rekka/byte_io.h"
#include "rekka/disc_listing.h"
#include "rekka/lookup_form.h"
#include "rekka/record_form.h"
#include "tools/rekkatool/catalogue_access.h"
#include "tools/rekkatool/field_names.h"
#include "tools/rekkatool/json_writer.h"
#include "tools/rekkatool/compact_command.h"
#include "tools/rekkatool/page_command.h"
#include "tools/rekkatool/readable_catalogue.h"
#include "tools/rekkatool/terminal_text.h"

namespace rekkatool {

using vantrel::com::Ref;

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Fail(const std::string& what, HRESULT hr) {
  std::fprintf(stderr, "rekkatool: %s: %s\n", what.c_str(), DescribeResult(hr).c_str());
  return kFailed;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "rekkatool: %s\n%s", message.c_str(), Usage());
  return kUsage;
}

std::u16string Wide(const std::string& s) { return vantrel::text::Utf8ToUtf16(s); }

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// The catalogue attached to a database object made by class id. A command
// that reads a record to change it holds one Lock from the read to the save,
// so that writers in other processes cannot slip in between.
struct Session {
  Ref<ICatalogue> db;
  bool locked = false;
  HRESULT Open(const std::string& path) {
    HRESULT hr = CreateDatabase(&db);
    if (FAILED(hr)) return hr;
    return db->Open(Wide(path).c_str(), 0);
  }
  HRESULT Lock() {
    HRESULT hr = db->Lock();
    locked = SUCCEEDED(hr);
    return hr;
  }
  // The outermost Unlock makes the changes durable; its failure is the
  // command's.
  HRESULT Unlock() {
    if (!locked) return S_OK;
    locked = false;
    return db->Unlock();
  }
  ~Session() {
    if (locked) db->Unlock();
    if (db) db->Close();
  }
};

// "7A0-" for disc 7a0b2c09.
std::string BucketOf(uint32_t id) { return vantrel::text::Utf16ToUtf8(rekka::BucketName(id)); }

std::string FieldName(uint32_t hash) {
  const std::string name = NameOfHash(hash);
  return name.empty() ? "#" + Hex(hash) : name;
}

std::string FieldsJson(const rekka::FieldList& fields) {
  std::string out = "[";
  for (const rekka::FieldEntry& e : fields.entries()) {
    if (out.size() > 1) out += ", ";
    const std::string name = NameOfHash(e.hash);
    out += "{\"name\": " + (name.empty() ? std::string("null") : JsonString(name)) +
           ", \"hash\": \"" + Hex(e.hash) + "\", ";
    if (e.kind == rekka::kKindInteger) {
      out += "\"type\": \"int\", \"value\": " + std::to_string(e.integer) + "}";
    } else {
      out += "\"type\": \"text\", \"value\": " + JsonString(fields.TextOf(e)) + "}";
    }
  }
  return out + "]";
}

void PrintFields(const rekka::FieldList& fields) {
  const ShownText shown(stdout);
  for (const rekka::FieldEntry& e : fields.entries()) {
    if (e.kind == rekka::kKindInteger) {
      std::printf("%s\t%d\n", FieldName(e.hash).c_str(), e.integer);
    } else {
      std::printf("%s\t%s\n", FieldName(e.hash).c_str(), shown(fields.TextOf(e)).c_str());
    }
  }
}

std::string VariantJson(const VARIANT& v) {
  if (v.vt == VT_I4) return std::to_string(v.lVal);
  if (v.vt == VT_BSTR) return JsonString(vantrel::com::Utf8FromBstr(v.bstrVal));
  return "null";
}

std::string VariantText(const VARIANT& v) {
  std::string s;
  vantrel::com::VariantToUtf8(v, &s);
  return s;
}

// The value of `field` of an open record as text; "" when missing.
std::string TextField(ICatalogueRecord* r, const char* field) {
  VARIANT v;
  VariantInit(&v);
  if (FAILED(r->GetField(Wide(field).c_str(), &v))) return "";
  std::string s = VariantText(v);
  VariantClear(&v);
  return s;
}

bool NeedArguments(const CommandLine& c, size_t n, const char* form, int* status) {
  if (c.arguments.size() == n) return true;
  *status = UsageError(std::string("usage: rekkatool ") + form);
  return false;
}

bool RecordIdArgument(const std::string& text, RecordId* id, int* status) {
  if (ParseRecordId(text, id)) return true;
  *status = UsageError("not a record id: " + text + " (eight hexadecimal digits or \"global\")");
  return false;
}

int CmdCreate(const CommandLine& c) {
  int status = kOk;
  if (!NeedArguments(c, 0, "create CATALOGUE", &status)) return status;
  Ref<ICatalogue> db;
  HRESULT hr = CreateDatabase(&db);
  if (FAILED(hr)) return Fail("cannot load the catalogue server", hr);
  hr = db->Create(Wide(c.catalogue).c_str());
  if (FAILED(hr)) return Fail("cannot create " + c.catalogue, hr);
  db->Close();
  if (c.json) {
    std::printf("{\"created\": %s}\n", JsonString(c.catalogue).c_str());
  } else {
    std::printf("created %s\n", c.catalogue.c_str());
  }
  return kOk;
}

HRESULT AllKeys(ICatalogue* db, std::vector<uint32_t>* keys) {
  uint32_t total = 0;
  uint32_t none = 0;
  HRESULT hr = db->EnumKeys(kRecordKindDisc, 0, &none, &total);
  if (FAILED(hr)) return hr;
  keys->resize(total);
  if (total == 0) return S_OK;
  hr = db->EnumKeys(kRecordKindDisc, total, keys->data(), &total);
  keys->resize(std::min<size_t>(total, keys->size()));
  return hr;
}

// The counts come from the structure walk of `check --quick`, which reads
// around a damaged bucket instead of stopping at it.
int CmdInfo(const CommandLine& c) {
  int status = kOk;
  if (!NeedArguments(c, 0, "info CATALOGUE", &status)) return status;
  uint32_t stamp = 0;
  size_t buckets = 0;
  rekka::CheckFindings f;
  {
    StoredCatalogue stored;
    HRESULT hr = stored.Open(c.catalogue, true);
    if (FAILED(hr)) return Fail("cannot open " + c.catalogue, hr);
    stamp = stored.file()->time_stamp();
    std::vector<vantrel::storage::ElementInfo> elements;
    hr = stored.file()->records()->EnumerateReadable(&elements);
    if (FAILED(hr)) return Fail("cannot list " + c.catalogue, hr);
    for (const auto& e : elements) {
      buckets += e.type == vantrel::storage::ElementInfo::Type::Stream && rekka::IsBucketName(e.name);
    }
    rekka::CheckCatalogue(stored.file(), stored.stamp_missing(), rekka::CheckDepth::kStructure, &f);
  }
  std::error_code ec;
  std::string path = std::filesystem::absolute(c.catalogue, ec).string();
  uintmax_t size = std::filesystem::file_size(c.catalogue, ec);
  if (c.json) {
    std::printf("{\"path\": %s, \"time_stamp\": %u, \"discs\": %zu, \"buckets\": %zu, "
                "\"file_size\": %ju}\n",
                JsonString(path).c_str(), stamp, f.discs, buckets, size);
  } else {
    std::printf("path        %s\ntime stamp  %u\ndiscs       %zu\nbuckets     %zu\nfile size   %ju bytes\n",
                path.c_str(), stamp, f.discs, buckets, size);
  }
  const std::vector<std::string> damage = RecordDamage(f.damage);
  ReportDamage(c.catalogue, damage);
  return damage.empty() ? kOk : kFailed;
}

int CmdList(const CommandLine& c) {
  int status = kOk;
  if (!NeedArguments(c, 0, "list CATALOGUE", &status)) return status;
  ReadableCatalogue catalogue;
  HRESULT hr = catalogue.Open(c.catalogue, kCatalogueCheckStructure);
  if (FAILED(hr)) return Fail("cannot open " + c.catalogue, hr);
  ICatalogue* db = catalogue.db();
  hr = db->Lock();
  if (FAILED(hr)) return Fail("cannot open " + c.catalogue, hr);
  std::vector<uint32_t> keys;
  hr = AllKeys(db, &keys);
  if (FAILED(hr)) {
    db->Unlock();
    return Fail("cannot list the discs", hr);
  }
  std::string json = "[";
  int result = catalogue.damage().empty() ? kOk : kFailed;
  const ShownText shown(stdout);
  for (uint32_t key : keys) {
    Ref<ICatalogueRecord> r;
    hr = db->OpenRecord(kRecordKindDisc, key, 0, r.Put());
    if (FAILED(hr)) {
      Fail("cannot read disc " + Hex(key) + " in bucket " + BucketOf(key), hr);
      result = kFailed;
      continue;
    }
    std::string artist = TextField(r.Get(), "Artist"), title = TextField(r.Get(), "Title");
    if (c.json) {
      if (json.size() > 1) json += ",\n ";
      json += "{\"id\": \"" + Hex(key) + "\", \"artist\": " + JsonString(artist) +
              ", \"title\": " + JsonString(title) + "}";
    } else {
      std::printf("%s\t%s\t%s\n", Hex(key).c_str(), shown(artist).c_str(), shown(title).c_str());
    }
  }
  db->Unlock();
  if (c.json) std::printf("%s]\n", json.c_str());
  ReportDamage(c.catalogue, catalogue.damage());
  return result;
}

int CmdShow(const CommandLine& c) {
  int status = kOk;
  RecordId id;
  if (!NeedArguments(c, 1, "show CATALOGUE ID", &status)) return status;
  if (!RecordIdArgument(c.arguments[0], &id, &status)) return status;
  StoredCatalogue stored;
  HRESULT hr = stored.Open(c.catalogue, true);
  if (FAILED(hr)) return Fail("cannot open " + c.catalogue, hr);
  rekka::FieldList fields;
  hr = id.kind == kRecordKindGlobal ? stored.file()->ReadGlobal(&fields)
                                    : stored.file()->FindDisc(id.key, &fields);
  if (hr == E_FAIL && id.kind == kRecordKindDisc) {
    std::fprintf(stderr, "rekkatool: no disc %s in %s\n", Hex(id.key).c_str(), c.catalogue.c_str());
    return kFailed;
  }
  if (FAILED(hr)) return Fail("cannot read " + FormatRecordId(id), hr);
  if (c.json) {
    std::printf("{\"id\": \"%s\", \"fields\": %s}\n", FormatRecordId(id).c_str(),
                FieldsJson(fields).c_str());
  } else {
    PrintFields(fields);
  }
  return kOk;
}

// Opens the catalogue and the record of the command line; for put on a disc
// that is not stored yet, creates the record. With `lock` the catalogue stays
// locked until the session unlocks. Returns kOk, or prints what failed and
// returns the exit status.
int OpenRecordOf(const CommandLine& c, const RecordId& id, bool create, bool lock, Session* s,
                 Ref<ICatalogueRecord>* r) {
  HRESULT hr = s->Open(c.catalogue);
  if (SUCCEEDED(hr) && lock) hr = s->Lock();
  if (FAILED(hr)) return Fail("cannot open " + c.catalogue, hr);
  hr = s->db->OpenRecord(id.kind, id.key, 0, r->Put());
  if (hr == E_FAIL && create && id.kind == kRecordKindDisc) {
    hr = s->db->CreateRecord(id.kind, id.key, r->Put());
  }
  if (FAILED(hr)) return Fail("cannot read " + FormatRecordId(id), hr);
  return kOk;
}

int CmdGet(const CommandLine& c) {
  int status = kOk;
  RecordId id;
  if (!NeedArguments(c, 2, "get CATALOGUE ID FIELD", &status)) return status;
  if (!RecordIdArgument(c.arguments[0], &id, &status)) return status;
  Session s;
  Ref<ICatalogueRecord> r;
  if ((status = OpenRecordOf(c, id, false, false, &s, &r)) != kOk) return status;
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = r->GetField(Wide(c.arguments[1]).c_str(), &v);
  if (hr == E_FAIL) {
    std::fprintf(stderr, "rekkatool: %s has no field %s\n", FormatRecordId(id).c_str(),
                 c.arguments[1].c_str());
    return kFailed;
  }
  if (FAILED(hr)) return Fail("cannot read field " + c.arguments[1], hr);
  if (c.json) {
    std::printf("{\"id\": \"%s\", \"field\": %s, \"value\": %s}\n", FormatRecordId(id).c_str(),
                JsonString(c.arguments[1]).c_str(), VariantJson(v).c_str());
  } else {
    std::printf("%s\n", ShownText(stdout)(VariantText(v)).c_str());
  }
  VariantClear(&v);
  return kOk;
}

int CmdPut(const CommandLine& c) {
  int status = kOk;
  RecordId id;
  if (!NeedArguments(c, 3, "put CATALOGUE ID FIELD VALUE [--int]", &status)) return status;
  if (!RecordIdArgument(c.arguments[0], &id, &status)) return status;
  VARIANT v;
  if (c.as_int) {
    int32_t n = 0;
    if (FAILED(vantrel::com::ParseInt32(Wide(c.arguments[2]), &n))) {
      return UsageError("not a 32-bit integer: " + c.arguments[2]);
    }
    v = vantrel::com::MakeInt32Variant(n);
  } else {
    v = vantrel::com::MakeUtf8Variant(c.arguments[2]);
  }
  Session s;
  Ref<ICatalogueRecord> r;
  if ((status = OpenRecordOf(c, id, true, true, &s, &r)) != kOk) {
    VariantClear(&v);
    return status;
  }
  HRESULT hr = r->PutField(Wide(c.arguments[1]).c_str(), &v);
  VariantClear(&v);
  if (FAILED(hr)) return Fail("cannot put " + c.arguments[1], hr);
  hr = r->Save();
  if (SUCCEEDED(hr)) hr = s.Unlock();
  if (FAILED(hr)) return Fail("cannot save " + FormatRecordId(id), hr);
  return kOk;
}

int CmdDeleteField(const CommandLine& c) {
  int status = kOk;
  RecordId id;
  if (!NeedArguments(c, 2, "delete-field CATALOGUE ID FIELD", &status)) return status;
  if (!RecordIdArgument(c.arguments[0], &id, &status)) return status;
  Session s;
  Ref<ICatalogueRecord> r;
  if ((status = OpenRecordOf(c, id, false, true, &s, &r)) != kOk) return status;
  HRESULT hr = r->DeleteField(Wide(c.arguments[1]).c_str());
  if (hr == S_FALSE) {
    std::fprintf(stderr, "rekkatool: %s has no field %s\n", FormatRecordId(id).c_str(),
                 c.arguments[1].c_str());
    return kFailed;
  }
  if (FAILED(hr)) return Fail("cannot delete field " + c.arguments[1], hr);
  hr = r->Save();
  if (SUCCEEDED(hr)) hr = s.Unlock();
  if (FAILED(hr)) return Fail("cannot save " + FormatRecordId(id), hr);
  return kOk;
}

int CmdDelete(const CommandLine& c) {
  int status = kOk;
  RecordId id;
  if (!NeedArguments(c, 1, "delete CATALOGUE ID", &status)) return status;
  if (!RecordIdArgument(c.arguments[0], &id, &status)) return status;
  if (id.kind != kRecordKindDisc) return UsageError("the global record cannot be deleted");
  Session s;
  HRESULT hr = s.Open(c.catalogue);
  if (SUCCEEDED(hr)) hr = s.Lock();
  if (FAILED(hr)) return Fail("cannot open " + c.catalogue, hr);
  Ref<ICatalogueRecord> r;
  hr = s.db->OpenRecord(id.kind, id.key, 0, r.Put());
  if (hr == E_FAIL) {
    std::fprintf(stderr, "rekkatool: no disc %s in %s\n", Hex(id.key).c_str(), c.catalogue.c_str());
    return kFailed;
  }
  if (FAILED(hr)) return Fail("cannot read disc " + Hex(id.key), hr);
  hr = s.db->DeleteRecord(id.kind, id.key);
  if (SUCCEEDED(hr)) hr = s.Unlock();
  if (FAILED(hr)) return Fail("cannot delete disc " + Hex(id.key), hr);
  return kOk;
}

int CmdLookup(const CommandLine& c) {
  if (c.arguments.empty()) return UsageError("usage: rekkatool lookup CATALOGUE FIELD...");
  Session s;
  HRESULT hr = s.Open(c.catalogue);
  if (FAILED(hr)) return Fail("cannot open " + c.catalogue, hr);
  size_t n = c.arguments.size();
  std::vector<std::u16string> wide;
  for (const std::string& a : c.arguments) wide.push_back(Wide(a));
  std::vector<const OLECHAR*> names;
  for (const std::u16string& w : wide) names.push_back(w.c_str());
  std::vector<uint32_t> counts(n);
  std::vector<VARIANT*> values(n);
  std::vector<uint32_t**> lists(n);
  hr = s.db->GetLookup(kRecordKindDisc, 0, static_cast<uint32_t>(n), names.data(), counts.data(),
                       values.data(), lists.data());
  if (FAILED(hr)) return Fail("cannot build the lookup tables", hr);
  std::string json = "{";
  const ShownText shown(stdout);
  for (size_t i = 0; i < n; ++i) {
    if (c.json) {
      json += std::string(i ? ",\n " : "") + JsonString(c.arguments[i]) + ": [";
    } else {
      std::printf("%s: %u values\n", c.arguments[i].c_str(), counts[i]);
    }
    for (uint32_t g = 0; g < counts[i]; ++g) {
      std::vector<std::string> ids;
      for (uint32_t* k = lists[i][g]; *k; ++k) ids.push_back(Hex(*k));
      const VARIANT& v = values[i][g];
      if (c.json) {
        json += std::string(g ? ", " : "") + "{\"value\": " + VariantJson(v) + ", \"discs\": [";
        for (size_t k = 0; k < ids.size(); ++k) json += (k ? ", \"" : "\"") + ids[k] + "\"";
        json += "]}";
      } else {
        std::string label = v.vt == VT_EMPTY ? "(no value)" : shown(VariantText(v));
        std::printf("  %s\t%zu\t", label.c_str(), ids.size());
        for (size_t k = 0; k < ids.size(); ++k) std::printf("%s%s", k ? " " : "", ids[k].c_str());
        std::printf("\n");
      }
      VariantClear(&values[i][g]);
      CoTaskMemFree(lists[i][g]);
    }
    if (c.json) json += "]";
    CoTaskMemFree(values[i]);
    CoTaskMemFree(lists[i]);
  }
  if (c.json) std::printf("%s}\n", json.c_str());
  return kOk;
}

int CmdCheck(const CommandLine& c) {
  int status = kOk;
  if (!NeedArguments(c, 0, "check CATALOGUE", &status)) return status;
  StoredCatalogue stored;
  HRESULT hr = stored.Open(c.catalogue, false);
  rekka::CheckFindings f;
  if (FAILED(hr)) {
    f.damage.push_back("cannot open: " + DescribeResult(hr));
  } else {
    rekka::CheckCatalogue(stored.file(), stored.stamp_missing(),
                          c.quick ? rekka::CheckDepth::kStructure : rekka::CheckDepth::kRecords, &f);
  }
  if (c.json) {
    auto list = [](const std::vector<std::string>& items) {
      std::string out = "[";
      for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonString(items[i]);
      return out + "]";
    };
    std::printf("{\"ok\": %s, \"discs\": %zu, \"buckets\": %zu, \"attachments\": %zu, "
                "\"lookups\": %zu, \"damage\": %s, \"notes\": %s}\n",
                f.damage.empty() ? "true" : "false", f.discs, f.buckets, f.attachments, f.lookups,
                list(f.damage).c_str(), list(f.notes).c_str());
  } else {
    for (const std::string& d : f.damage) std::printf("damage: %s\n", d.c_str());
    for (const std::string& n : f.notes) std::printf("note: %s\n", n.c_str());
    std::printf("%s: %zu discs in %zu buckets, %zu attachments, %zu lookup tables\n",
                f.damage.empty() ? "ok" : "DAMAGED", f.discs, f.buckets, f.attachments, f.lookups);
  }
  return f.damage.empty() ? kOk : kFailed;
}

// "cover7A0B2C09": the attachment "cover" of disc 7A0B2C09. False for a
// stream of another name.
bool SplitAttachmentName(const std::string& stream, std::string* name, uint32_t* id) {
  if (stream.size() < 9) return false;
  const std::string digits = stream.substr(stream.size() - 8);
  if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
  *id = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  *name = stream.substr(0, stream.size() - 8);
  return true;
}

// Everything the walk of `check` can read, so that one damaged bucket
// leaves out its own discs and no others.
int CmdExport(const CommandLine& c) {
  int status = kOk;
  if (!NeedArguments(c, 0, "export CATALOGUE", &status)) return status;
  StoredCatalogue stored;
  HRESULT hr = stored.Open(c.catalogue, true);
  if (FAILED(hr)) return Fail("cannot open " + c.catalogue, hr);
  rekka::CatalogueFile* file = stored.file();
  std::string global = "[]";
  std::vector<std::pair<uint32_t, std::string>> discs;  // id, fields as JSON
  std::map<uint32_t, std::vector<std::pair<std::string, std::string>>> attachments;
  std::vector<std::string> undecoded;
  rekka::ReadableParts parts;
  parts.global = [&](std::string_view form) {
    rekka::FieldList fields;
    rekka::ByteReader reader(form);
    if (rekka::Ok(rekka::DecodeRecord(&reader, &fields))) global = FieldsJson(fields);
  };
  parts.disc = [&](uint32_t id, std::string_view form) {
    rekka::FieldList fields;
    rekka::ByteReader reader(form);
    if (rekka::Ok(rekka::DecodeRecord(&reader, &fields))) {
      discs.emplace_back(id, FieldsJson(fields));
    } else {
      undecoded.push_back("bucket " + BucketOf(id) + ": disc " + Hex(id) + ": record form damaged");
    }
  };
  parts.attachment = [&](const std::u16string& stream, std::string_view bytes) {
    std::string name;
    uint32_t id = 0;
    if (SplitAttachmentName(vantrel::text::Utf16ToUtf8(stream), &name, &id)) {
      attachments[id].emplace_back(name, Base64(bytes));
    }
  };
  rekka::CheckFindings f;
  rekka::CheckCatalogue(file, stored.stamp_missing(), rekka::CheckDepth::kRecords, &f, parts);
  std::string out = "{\"path\": " + JsonString(c.catalogue) +
                    ", \"time_stamp\": " + std::to_string(file->time_stamp()) +
                    ",\n \"global\": " + global + ",\n \"discs\": [";
  bool first = true;
  for (const auto& [id, fields] : discs) {
    out += std::string(first ? "\n  " : ",\n  ") + "{\"id\": \"" + Hex(id) +
           "\", \"fields\": " + fields + ", \"attachments\": {";
    first = false;
    auto it = attachments.find(id);
    if (it != attachments.end()) {
      for (size_t k = 0; k < it->second.size(); ++k) {
        out += (k ? ", " : "") + JsonString(it->second[k].first) + ": \"" + it->second[k].second + "\"";
      }
    }
    out += "}}";
  }
  std::printf("%s]}\n", out.c_str());
  std::vector<std::string> damage = RecordDamage(f.damage);
  damage.insert(damage.end(), undecoded.begin(), undecoded.end());
  ReportDamage(c.catalogue, damage);
  return damage.empty() ? kOk : kFailed;
}

}  // namespace

int RunCommand(const CommandLine& c) {
  struct Entry {
    const char* name;
    int (*run)(const CommandLine&);
  };
  static const Entry kCommands[] = {
      {"create", CmdCreate}, {"info", CmdInfo},     {"list", CmdList},
      {"show", CmdShow},     {"get", CmdGet},       {"put", CmdPut},
      {"delete-field", CmdDeleteField},             {"delete", CmdDelete},
      {"lookup", CmdLookup}, {"check", CmdCheck},   {"export", CmdExport},
      {"page", CmdPage},     {"compact", CmdCompact},
  };
  for (const Entry& e : kCommands) {
    if (c.command == e.name) return e.run(c);
  }
  return UsageError("unknown command " + c.command);
}

}  // namespace rekkatool
