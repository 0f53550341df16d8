// Test fixture for the plug-ins as hosts meet them: a fresh registry folder
// with rekka and tuneport registered by regsvr, a new catalogue, plug-ins
// made through CoCreateInstance, and a site that records what the plug-in
// tells it and answers collision questions as scripted.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "include/catalogue.h"
#include "include/plugin.h"
#include "platform/com/component.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/tests/run_process.h"
#include "platform/com/tests/temp_config_dir.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "rekka/tests/field_text.h"

namespace tuneport::testing {

using vantrel::com::Ref;

inline std::u16string W(const std::string& s) { return vantrel::text::Utf8ToUtf16(s); }

class RecordingSite final
    : public vantrel::com::Object<RecordingSite,
                                  vantrel::com::Implements<IPluginSite, IID_IPluginSite>> {
 public:
  struct Question {
    uint32_t disc_id;
    std::string title;
  };

  HRESULT GetParentWindow(PluginWindow* window) override {
    if (!window) return E_INVALIDARG;
    *window = parent;
    return S_OK;
  }
  HRESULT SetStatusText(const OLECHAR* text) override {
    statuses.push_back(text ? vantrel::text::Utf16ToUtf8(text) : std::string());
    return S_OK;
  }
  HRESULT SetProgress(uint32_t position, uint32_t total) override {
    progress.emplace_back(position, total);
    return S_OK;
  }
  HRESULT ReportResult(const PluginResult* result) override {
    if (!result || result->size != 24) return E_INVALIDARG;
    results.push_back(*result);
    return S_OK;
  }
  HRESULT QueryOverwrite(ICatalogueRecord* record, uint32_t* answer) override {
    if (!record || !answer) return E_INVALIDARG;
    uint32_t key = 0;
    record->GetKey(nullptr, &key);
    VARIANT v;
    VariantInit(&v);
    std::string title;
    if (SUCCEEDED(record->GetField(u"Title", &v))) vantrel::com::VariantToUtf8(v, &title);
    VariantClear(&v);
    questions.push_back({key, title});
    if (questions.size() > fail_after) return E_UNEXPECTED;
    if (answers.empty()) {
      *answer = kOverwriteUpdate;
    } else {
      *answer = answers.front();
      answers.pop_front();
    }
    return S_OK;
  }

  PluginWindow parent = nullptr;
  std::deque<uint32_t> answers;  // scripted; kOverwriteUpdate when empty
  size_t fail_after = SIZE_MAX;  // questions answered before they fail
  std::vector<std::string> statuses;
  std::vector<std::pair<uint32_t, uint32_t>> progress;
  std::vector<PluginResult> results;
  std::vector<Question> questions;
};

inline Ref<RecordingSite> NewSite() {
  RecordingSite* site = nullptr;
  RecordingSite::NewObject(&site);
  return Ref<RecordingSite>::Adopt(site);
}

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalogue server stays loaded for the whole process, as in every
    // host; tuneport itself is unloaded after each test when it can be.
    static void* const pinned = dlopen(REKKA_LIBRARY_PATH, RTLD_NOW | RTLD_NODELETE);
    ASSERT_NE(pinned, nullptr);
    for (const char* library : {REKKA_LIBRARY_PATH, TUNEPORT_LIBRARY_PATH}) {
      auto reg = vantrel::testing::RunProcess({REGSVR_PATH, library});
      ASSERT_EQ(reg.exit_code, 0) << reg.output;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tuneport-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                               db_.PutVoid()),
              S_OK);
    ASSERT_EQ(db_->Create(W(PathOf("test.rkc")).c_str()), S_OK);
  }
  void TearDown() override {
    if (db_) db_->Close();
    db_.Reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    CoFreeUnusedLibraries();
  }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  template <class I>
  Ref<I> NewPlugin(REFCLSID clsid, REFIID iid) {
    Ref<I> plugin;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, plugin.PutVoid()), S_OK);
    return plugin;
  }

  // A field of a disc record as text: "i:<n>" for integers, "<missing>" for
  // a missing field, "<no record>" when the disc is not there.
  std::string Field(uint32_t kind, uint32_t id, const std::string& name) {
    Ref<ICatalogueRecord> record;
    if (FAILED(db_->OpenRecord(kind, id, 0, record.Put()))) return "<no record>";
    return rekka::testing::GetText(record.Get(), name);
  }
  std::string Disc(uint32_t id, const std::string& name) { return Field(kRecordKindDisc, id, name); }
  std::string Global(const std::string& name) { return Field(kRecordKindGlobal, 0, name); }

  uint32_t DiscCount() {
    uint32_t total = 0;
    uint32_t none[1];
    EXPECT_EQ(db_->EnumKeys(kRecordKindDisc, 0, none, &total), S_OK);
    return total;
  }

  // Puts text fields into a disc record and saves it.
  void SaveDisc(uint32_t id, const std::vector<std::pair<std::string, std::string>>& fields) {
    Ref<ICatalogueRecord> record;
    ASSERT_EQ(db_->CreateRecord(kRecordKindDisc, id, record.Put()), S_OK);
    for (const auto& [name, value] : fields) {
      VARIANT v = vantrel::com::MakeUtf8Variant(value);
      ASSERT_EQ(record->PutField(W(name).c_str(), &v), S_OK);
      VariantClear(&v);
    }
    ASSERT_EQ(record->Save(), S_OK);
  }

  vantrel::testing::TempConfigDir config_;
  std::string dir_;
  Ref<ICatalogue> db_;
};

}  // namespace tuneport::testing
