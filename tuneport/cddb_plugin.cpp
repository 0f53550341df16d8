#include "tuneport/cddb_plugin.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/text/utf.h"
#include "tuneport/line_reader.h"
#include "tuneport/text_rules.h"

namespace tuneport {

namespace {

std::string Utf8(const OLECHAR* text) {
  return text ? vantrel::text::Utf16ToUtf8(text) : std::string();
}

uint64_t FileLength(std::FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || info.st_size < 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

CCddbPlugin::CCddbPlugin(std::unique_ptr<PluginDialogs> dialogs)
    : CPluginBase(/*can_import=*/true, /*can_export=*/false, std::move(dialogs)) {}

HRESULT CCddbPlugin::QueryInterface(REFIID iid, void** object) {
  if (object && iid == IID_ICddbImportOptions) {
    *object = static_cast<ICddbImportOptions*>(this);
    AddRef();
    return S_OK;
  }
  return CPluginBase::QueryInterface(iid, object);
}

std::u16string CCddbPlugin::GetName(int /*kind*/) { return u"CDDB Native Format"; }

HRESULT CCddbPlugin::SetFiles(uint32_t count, const OLECHAR* const* paths) {
  if (count == 0) {
    preset_files_.reset();
    return S_OK;
  }
  if (!paths) return E_INVALIDARG;
  std::vector<std::string> files;
  for (uint32_t i = 0; i < count; ++i) {
    if (!paths[i]) return E_INVALIDARG;
    files.push_back(Utf8(paths[i]));
  }
  preset_files_ = std::move(files);
  return S_OK;
}

HRESULT CCddbPlugin::SetCategory(const OLECHAR* category) {
  preset_category_ = Utf8(category);
  return S_OK;
}

HRESULT CCddbPlugin::SetExtractTimes(int32_t extract) {
  preset_extract_times_ = extract != 0;
  return S_OK;
}

HRESULT CCddbPlugin::SetFilter(uint32_t field, uint32_t mode, const OLECHAR* text) {
  if (mode != kCddbFilterEqual && mode != kCddbFilterContains) return E_INVALIDARG;
  if (field == kCddbFilterArtist) {
    filter_.artist = Utf8(text);
    filter_.artist_mode = mode;
  } else if (field == kCddbFilterTitle) {
    filter_.title = Utf8(text);
    filter_.title_mode = mode;
  } else {
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT CCddbPlugin::Choose(CddbImportChoice* choice) {
  choice->filter = filter_;
  if (preset_files_) {
    choice->files = std::move(*preset_files_);
    preset_files_.reset();
    choice->category = preset_category_;
    choice->extract_times = preset_extract_times_;
  } else {
    if (!dialogs()) return E_NOTIMPL;
    HRESULT hr = dialogs()->ChooseCddbFiles(ParentWindow(), choice);
    if (FAILED(hr)) return hr;
    filter_ = choice->filter;
  }
  // Stored in every disc like the texts of the files.
  CleanOutsideText(&choice->category);
  return S_OK;
}

HRESULT CCddbPlugin::DoImport() {
  CddbImportChoice choice;
  HRESULT hr = Choose(&choice);
  if (FAILED(hr)) return hr;
  const CddbFilter filter(filter_);
  const size_t n = choice.files.size();
  for (size_t k = 0; k < n && !Stopped(); ++k) {
    SetProgress(0, 100);
    char status[64];
    std::snprintf(status, sizeof status, "Importing file %zu of %zu", k + 1, n);
    SetStatusText(Widen(status));
    ImportFile(choice.files[k], choice, filter);
  }
  // Files that could not be read are passed over without a report.
  return S_OK;
}

void CCddbPlugin::ImportFile(const std::string& path, const CddbImportChoice& choice,
                             const CddbFilter& filter) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return;
  const uint64_t length = FileLength(file.get());
  LineReader lines(file.get());
  XmcdReader reader(choice.extract_times);
  std::string_view line;
  while (!Stopped() && lines.Next(&line)) {
    if (reader.Feed(line) != XmcdReader::Event::kRecordEnded) continue;
    if (reader.disc_ready()) StoreRecord(reader.disc(), choice, filter);
    if (length > 0) {
      uint64_t percent = lines.position() * 100 / length;
      SetProgress(static_cast<uint32_t>(percent > 100 ? 100 : percent), 100);
    }
  }
  if (!Stopped() && reader.Finish()) StoreRecord(reader.disc(), choice, filter);
}

void CCddbPlugin::StoreRecord(const XmcdDisc& disc, const CddbImportChoice& choice,
                              const CddbFilter& filter) {
  if (disc.tracks.empty()) return;
  const DiscNames names = SplitDiscTitle(disc.title);
  if (!filter.Passes(names)) {
    CountSkipped(static_cast<uint32_t>(disc.ids.size()));
    return;
  }
  const std::vector<int32_t> times = TrackTimes(disc, choice.extract_times);
  for (uint32_t id : disc.ids) {
    StoreOutcome outcome = StoreDisc(id, [&](ICatalogueRecord* record) {
      PutDiscFields(record, disc, names, choice.category, times);
    });
    // Skip and a record that cannot be made end this disc; abort ends the
    // whole import (Stopped()).
    if (outcome != StoreOutcome::kStored) break;
  }
}

}  // namespace tuneport
