// Test fixture for the page handler as the page view meets it: rekka
// registered by regsvr into a fresh registry folder, catalogues made through
// ICatalogue, handlers made by CLSID_RekkaProtocol, pages read through a
// sink of the test's own.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "include/catalogue.h"
#include "include/protocol.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/tests/run_process.h"
#include "platform/com/tests/temp_config_dir.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"

namespace rekka::pages::testing {

using vantrel::com::Ref;

// Loads pages through the real component path and keeps what came back for the tests to examine.
// PageTest registers the library and makes a scratch folder, MakeCatalogue and SaveDisc fill
// catalogues there, and Load starts a new handler with a TestSink, waits for the result and reads
// the page. Check and Lines then turn the page into values a test can compare. The sink may be
// called from another thread, so its records are read through locked copies.
inline std::u16string W(const std::string& s) { return vantrel::text::Utf8ToUtf16(s); }

// What the handler told the sink.
class TestSink final : public IInternetProtocolSink {
 public:
  // The out pointer is cleared before the interface is checked, so a refused request leaves null;
  // a granted one carries a reference the caller must release.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IInternetProtocolSink) return E_NOINTERFACE;
    *object = static_cast<IInternetProtocolSink*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ may not be read once the object has deleted
    // itself.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Switch(PROTOCOLDATA*) override { return E_NOTIMPL; }
  HRESULT ReportProgress(uint32_t, const OLECHAR*) override { return S_OK; }
  HRESULT ReportData(DWORD flags, uint32_t progress, uint32_t progress_max) override {
    std::lock_guard<std::mutex> lock(mutex_);
    data_reports_.push_back({flags, progress, progress_max});
    return S_OK;
  }
  HRESULT ReportResult(HRESULT result, DWORD, const OLECHAR*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(result);
    // Stored and signalled under the mutex the waiter tests with, so a result that arrives just as
    // the wait begins is not missed.
    reported_.notify_all();
    return S_OK;
  }

  struct Data {
    DWORD flags;
    uint32_t progress, progress_max;
  };
  // Waits (up to a minute) for the result; E_ABORT when none came.
  HRESULT WaitForResult() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before sleeping, so a result reported from inside Start returns at
    // once. The first result is the one given back; results() shows whether more came.
    reported_.wait_for(lock, std::chrono::seconds(60), [&] { return !results_.empty(); });
    return results_.empty() ? E_ABORT : results_.front();
  }
  std::vector<Data> data_reports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_reports_;
  }
  std::vector<HRESULT> results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }

 private:
  // Private, so a sink can live only on the heap and ends through its last Release.
  ~TestSink() = default;
  // Starts at one for the reference of the test that made it, which that test gives back with
  // Release.
  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;
  std::condition_variable reported_;
  std::vector<Data> data_reports_;
  std::vector<HRESULT> results_;
};

struct LoadedPage {
  // Both codes start as failures, so a load that stops early cannot pass for a page.
  HRESULT start = E_FAIL;   // what Start returned
  HRESULT result = E_FAIL;  // what the sink was told (E_ABORT: nothing)
  std::string html;
  std::vector<TestSink::Data> data_reports;
};

using FieldValue = std::variant<std::string, int32_t>;
using Fields = std::vector<std::pair<std::string, FieldValue>>;

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration runs in a child process. The member config_ is constructed before SetUp, so its
    // fresh folder is in place by then.
    auto reg = vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
    ASSERT_EQ(reg.exit_code, 0) << reg.output;
    std::string pattern = (std::filesystem::temp_directory_path() / "rekka-pages-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the string itself, so pattern holds the real folder name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // A folder that cannot be removed is passed over instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  static Ref<IInternetProtocol> NewHandler() {
    Ref<IInternetProtocol> p;
    EXPECT_EQ(CoCreateInstance(CLSID_RekkaProtocol, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IInternetProtocol, p.PutVoid()),
              S_OK);
    return p;
  }

  // A new catalogue at `path` holding the given discs.
  static void MakeCatalogue(const std::string& path,
                            const std::vector<std::pair<uint32_t, Fields>>& discs) {
    Ref<ICatalogue> db;
    ASSERT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                               db.PutVoid()),
              S_OK);
    ASSERT_EQ(db->Create(W(path).c_str()), S_OK);
    ASSERT_EQ(db->Lock(), S_OK);
    // A failed ASSERT inside SaveDisc leaves only SaveDisc; this loop and the calling test go on.
    for (const auto& [id, fields] : discs) SaveDisc(db.Get(), id, fields);
    ASSERT_EQ(db->Unlock(), S_OK);
    // Closed here so that a test can open the file itself, as a catalogue or as plain storage.
    db->Close();
  }

  static void SaveDisc(ICatalogue* db, uint32_t id, const Fields& fields,
                       const std::string& cover = {}) {
    Ref<ICatalogueRecord> r;
    ASSERT_EQ(db->CreateRecord(kRecordKindDisc, id, r.Put()), S_OK);
    for (const auto& [name, value] : fields) {
      VARIANT v = std::holds_alternative<int32_t>(value)
                      ? vantrel::com::MakeInt32Variant(std::get<int32_t>(value))
                      : vantrel::com::MakeUtf8Variant(std::get<std::string>(value));
      ASSERT_EQ(r->PutField(W(name).c_str(), &v), S_OK);
      // The variant of a text field holds an allocated string, which is freed before the next
      // field.
      VariantClear(&v);
    }
    ASSERT_EQ(r->Save(), S_OK);
    // The cover goes in after the record is saved and no second Save follows, so PutBinary has to
    // store it by itself.
    if (!cover.empty()) {
      ASSERT_EQ(r->PutBinary(u"cover", cover.data(), static_cast<uint32_t>(cover.size())), S_OK);
    }
  }

  // Start, wait for the sink, read to the end.
  static LoadedPage Load(const std::string& address) {
    LoadedPage page;
    Ref<IInternetProtocol> handler = NewHandler();
    if (!handler) return page;
    TestSink* sink = new TestSink;
    page.start = handler->Start(W(address).c_str(), sink, nullptr, 0, 0);
    // After a refused Start no result is awaited, which would cost the full minute.
    page.result = SUCCEEDED(page.start) ? sink->WaitForResult() : E_ABORT;
    page.data_reports = sink->data_reports();
    char buffer[1000];
    uint32_t got = 0;
    while (handler->Read(buffer, sizeof buffer, &got) == S_OK) page.html.append(buffer, got);
    // Gives up only the reference made above; a handler that still holds the sink keeps it alive.
    sink->Release();
    return page;
  }

  // The checker's report on a page, as JSON text.
  std::string Check(const std::string& html) {
    std::string file = dir_ + "/page.html";
    // The temporary stream is closed at the end of the statement, so the checker sees the whole
    // file. Each call overwrites the page before it.
    std::ofstream(file, std::ios::binary) << html;
    auto r = vantrel::testing::RunProcess({VANTREL_PYTHON, HTML_CHECK, file});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.output;
  }

  // The values of the checker's report lines that start with `kind`.
  static std::vector<std::string> Lines(const std::string& report, const std::string& kind) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < report.size()) {
      size_t end = report.find('\n', start);
      // A last line without a line end is still taken.
      if (end == std::string::npos) end = report.size();
      std::string line = report.substr(start, end - start);
      // The space belongs to the match, so kind "tag" takes "tag b" as "b" but passes over a line
      // starting with "tags".
      if (line.rfind(kind + " ", 0) == 0) out.push_back(line.substr(kind.size() + 1));
      start = end + 1;
    }
    return out;
  }

  static HRESULT CanUnloadNow() {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it. The handle counts as a use, which dlclose gives back.
    void* library = dlopen(REKKA_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return S_OK;  // not loaded at all
    auto can_unload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(library, "DllCanUnloadNow"));
    HRESULT hr = can_unload ? can_unload() : E_FAIL;
    dlclose(library);
    return hr;
  }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  vantrel::testing::TempConfigDir config_;
  std::string dir_;
};

}  // namespace rekka::pages::testing
