#include "tuneport/version20_plugin.h"

#include "platform/com/variant.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "tuneport/text_rules.h"

namespace tuneport {

namespace {

void PutTyped(ICatalogueRecord* record, const std::string& name, std::string value) {
  CleanOutsideText(&value);
  VARIANT v = TypedValue(value);
  record->PutField(vantrel::text::Utf8ToUtf16(name).c_str(), &v);
  VariantClear(&v);
}

}  // namespace

VARIANT TypedValue(const std::string& value) {
  int64_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9' || number > INT32_MAX) return vantrel::com::MakeUtf8Variant(value);
    number = number * 10 + (c - '0');
  }
  if (number > INT32_MAX) return vantrel::com::MakeUtf8Variant(value);
  return vantrel::com::MakeInt32Variant(static_cast<int32_t>(number));
}

C20Plugin::C20Plugin(std::unique_ptr<PluginDialogs> dialogs)
    : CPluginBase(/*can_import=*/true, /*can_export=*/false, std::move(dialogs)) {}

std::u16string C20Plugin::GetName(int /*kind*/) { return u"Tunebay 2.0 Database"; }

std::string C20Plugin::DefaultFile() { return vantrel::registry::ConfigDir() + "/tunebay.ini"; }

bool C20Plugin::IsDiscSection(std::string_view name) {
  if (name.size() != 8) return false;
  for (char c : name) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

HRESULT C20Plugin::ChooseFile(std::string* file) {
  if (flags() & kVersion20PathGiven) {
    *file = path();
    return S_OK;
  }
  if (flags() & kVersion20DefaultFile) {
    *file = DefaultFile();
    return S_OK;
  }
  if (!dialogs()) return E_NOTIMPL;
  return dialogs()->ChooseVersion20File(DefaultFile(), file);
}

HRESULT C20Plugin::DoImport() {
  std::string file;
  HRESULT hr = ChooseFile(&file);
  if (FAILED(hr)) return hr;
  SetStatusText(u"Importing from version 2.0 format...");

  const IniFile ini = IniFile::Load(file);
  const std::vector<std::string>& names = ini.SectionNames();
  if (names.empty()) return S_FALSE;
  // Progress in bytes of the name list, each name with its terminating zero.
  uint64_t total = 0;
  for (const std::string& name : names) total += name.size() + 1;
  uint64_t consumed = 0;
  const bool settings = flags() & kVersion20ImportSettings;
  for (const std::string& name : names) {
    bool go_on = true;
    if (IsDiscSection(name)) {
      go_on = ImportDiscSection(ini, name);
    } else if (settings) {
      go_on = ImportSettingsSection(ini, name);
    }
    if (!go_on) break;
    consumed += name.size() + 1;
    SetProgress(static_cast<uint32_t>(consumed > UINT32_MAX ? UINT32_MAX : consumed),
                static_cast<uint32_t>(total > UINT32_MAX ? UINT32_MAX : total));
  }
  return S_OK;
}

bool C20Plugin::ImportDiscSection(const IniFile& ini, const std::string& name) {
  uint32_t id = static_cast<uint32_t>(std::stoul(name, nullptr, 16));
  // 00000000 and FFFFFFFF are no disc ids: such a section is passed over
  // rather than ending the import.
  if (id == 0 || id == 0xFFFFFFFFu) return true;
  StoreOutcome outcome = StoreDisc(id, [&](ICatalogueRecord* record) {
    for (const std::string& key : ini.KeyNames(name)) PutTyped(record, key, ini.Value(name, key));
  });
  return outcome == StoreOutcome::kStored || outcome == StoreOutcome::kSkipped;
}

bool C20Plugin::ImportSettingsSection(const IniFile& ini, const std::string& name) {
  vantrel::com::Ref<ICatalogueRecord> global;
  if (FAILED(database()->OpenRecord(kRecordKindGlobal, 0, 0, global.Put())) || !global) {
    return false;
  }
  for (const std::string& key : ini.KeyNames(name)) {
    PutTyped(global.Get(), name + "\\" + key, ini.Value(name, key));
  }
  return SUCCEEDED(SaveRecord(global.Get()));
}

}  // namespace tuneport
