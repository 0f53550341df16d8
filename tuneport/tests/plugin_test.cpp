// What every plug-in shares, as hosts meet it: registration, the host's
// listing, the Import steps, the overwrite decision and the result report.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <algorithm>

#include "platform/registry/registry.h"
#include "tuneport/tests/plugin_fixture.h"

namespace tuneport::testing {
namespace {

using ::testing::ElementsAre;
using vantrel::registry::Hive;

std::string ThreeDiscs() {
  std::string out;
  for (const char* id : {"0a000001", "0a000002", "0a000003"}) {
    out += std::string("# xmcd\nDISCID=") + id + "\nDTITLE=New Artist / New " + id +
           "\nTTITLE0=Song\n.\n";
  }
  return out;
}

class CommonTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    SaveOldDiscs();
    file_ = WriteFile("three.xmcd", ThreeDiscs());
  }

  void SaveOldDiscs() {
    for (uint32_t id : {0x0a000001u, 0x0a000002u, 0x0a000003u}) {
      SaveDisc(id, {{"Artist", "Old"}, {"Title", "Old"}, {"PlayList", "!!"}});
    }
  }

  // A new catalogue holding the three old discs, for the next case.
  void StartOver(const std::string& name) {
    ASSERT_EQ(db_->Close(), S_OK);
    ASSERT_EQ(db_->Create(W(PathOf(name)).c_str()), S_OK);
    SaveOldDiscs();
  }

  HRESULT ImportThree(IPluginSite* site) {
    Ref<IImporter> importer = NewPlugin<IImporter>(CLSID_CddbPlugin, IID_IImporter);
    Ref<ICddbImportOptions> options;
    EXPECT_EQ(importer.As(IID_ICddbImportOptions, &options), S_OK);
    std::u16string path = W(file_);
    const OLECHAR* paths[] = {path.c_str()};
    EXPECT_EQ(options->SetFiles(1, paths), S_OK);
    return importer->Import(db_.Get(), site, 0, nullptr);
  }

  std::string file_;
};

TEST_F(PluginTest, RegistrationWritesPluginKeysWithLowerCaseD3) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string name;
  for (uint32_t i = 0; SUCCEEDED(vantrel::registry::EnumSubKey(Hive::LocalMachine, kPluginsKey, i, &name)); ++i) {
    std::string description;
    vantrel::registry::GetString(Hive::LocalMachine, std::string(kPluginsKey) + "\\" + name, "",
                                 &description);
    keys.emplace_back(name, description);
  }
  EXPECT_THAT(keys, ElementsAre(
                        std::pair<std::string, std::string>{"{3A7F2C90-6B14-4e8d-A5C2-71D09E4B2F18}",
                                                            "CDDB disc files export"},
                        std::pair<std::string, std::string>{"{76D478D1-5213-11d3-8BDD-0080ADB8683C}",
                                                            "CDDB native format import/export"},
                        std::pair<std::string, std::string>{"{8C41D5E3-2F7A-4b96-9E0D-C3A6B1F75D24}",
                                                            "CSV file export"},
                        std::pair<std::string, std::string>{"{B5952DD0-521F-11d3-8BDD-0080ADB8683C}",
                                                            "CDPLAYER.INI import"},
                        std::pair<std::string, std::string>{"{F6494352-521D-11d3-8BDD-0080ADB8683C}",
                                                            "Text file import/export"},
                        std::pair<std::string, std::string>{"{F6494354-521D-11d3-8BDD-0080ADB8683C}",
                                                            "Tunebay 2.0 database import"}));
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Rekka.CDDBPlugin", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_CddbPlugin);
  EXPECT_EQ(CLSIDFromProgID(u"Rekka.RawTextPlugin", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TextPlugin);
}

// The host's listing: every registered plug-in is made as IPlugin; two
// answer IImporter and two (the exporters of our own) IExporter.
TEST_F(PluginTest, HostListsTheTwoImportersAndTheTwoExporters) {
  std::vector<std::string> importers;
  std::vector<std::string> exporters;
  int made = 0;
  std::string name;
  for (uint32_t i = 0; SUCCEEDED(vantrel::registry::EnumSubKey(Hive::LocalMachine, kPluginsKey, i, &name)); ++i) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromString(W(name).c_str(), &clsid), S_OK) << name;
    Ref<IPlugin> plugin;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPlugin, plugin.PutVoid()),
              S_OK);
    ++made;
    Ref<IImporter> importer;
    if (SUCCEEDED(plugin.As(IID_IImporter, &importer))) {
      BSTR text = nullptr;
      ASSERT_EQ(importer->GetName(&text), S_OK);
      importers.push_back(vantrel::com::Utf8FromBstr(text));
      SysFreeString(text);
    }
    Ref<IExporter> exporter;
    if (plugin.As(IID_IExporter, &exporter) == S_OK) {
      BSTR text = nullptr;
      ASSERT_EQ(exporter->GetName(&text), S_OK);
      exporters.push_back(vantrel::com::Utf8FromBstr(text));
      SysFreeString(text);
    }
  }
  std::sort(importers.begin(), importers.end());
  std::sort(exporters.begin(), exporters.end());
  EXPECT_EQ(made, 6);
  EXPECT_THAT(importers, ElementsAre("CDDB Native Format", "Tunebay 2.0 Database"));
  EXPECT_THAT(exporters, ElementsAre("CDDB Disc Files (xmcd)", "CSV File (all discs and tracks)"));

  Ref<IPlugin> cdplayer = NewPlugin<IPlugin>(CLSID_CdplayerPlugin, IID_IPlugin);
  Ref<IImporter> none;
  EXPECT_EQ(cdplayer.As(IID_IImporter, &none), E_NOINTERFACE);
  // Every interface of one object gives the same identity.
  Ref<IImporter> importer = NewPlugin<IImporter>(CLSID_Version20Plugin, IID_IImporter);
  Ref<IUnknown> a, b;
  ASSERT_EQ(importer.As(IID_IUnknown, &a), S_OK);
  Ref<IPlugin> as_plugin;
  ASSERT_EQ(importer.As(IID_IPlugin, &as_plugin), S_OK);
  ASSERT_EQ(as_plugin.As(IID_IUnknown, &b), S_OK);
  EXPECT_EQ(a.Get(), b.Get());
}

TEST_F(PluginTest, ImportNeedsADatabaseAndAnAttachedOne) {
  Ref<IImporter> importer = NewPlugin<IImporter>(CLSID_Version20Plugin, IID_IImporter);
  Ref<RecordingSite> site = NewSite();
  EXPECT_EQ(importer->Import(nullptr, site.Get(), kVersion20DefaultFile, nullptr), E_INVALIDARG);
  // A database object that is not attached cannot begin the series.
  Ref<ICatalogue> detached;
  ASSERT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                             detached.PutVoid()),
            S_OK);
  EXPECT_EQ(importer->Import(detached.Get(), site.Get(), kVersion20DefaultFile, nullptr),
            E_UNEXPECTED);
  EXPECT_TRUE(site->results.empty());
  EXPECT_TRUE(site->statuses.empty());
}

TEST_F(PluginTest, ObjectsKeepTheLibraryLoaded) {
  void* library = dlopen(TUNEPORT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  auto get = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  auto can_unload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(library, "DllCanUnloadNow"));
  ASSERT_TRUE(get && can_unload);
  {
    Ref<IClassFactory> factory;
    ASSERT_EQ(get(CLSID_TextPlugin, IID_IClassFactory, factory.PutVoid()), S_OK);
    Ref<IPlugin> plugin;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPlugin, plugin.PutVoid()), S_OK);
    factory.Reset();
    EXPECT_EQ(can_unload(), S_FALSE);
  }
  EXPECT_EQ(can_unload(), S_OK);
  Ref<IClassFactory> factory;
  EXPECT_EQ(get(CLSID_RekkaDatabase, IID_IClassFactory, factory.PutVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  dlclose(library);
}

TEST_F(CommonTest, SkipForAllLeavesEveryExistingRecordAloneAfterOneQuestion) {
  Ref<RecordingSite> site = NewSite();
  site->answers = {kOverwriteSkip | kOverwriteApplyToAll};
  EXPECT_EQ(ImportThree(site.Get()), S_OK);
  ASSERT_EQ(site->questions.size(), 1u);
  EXPECT_EQ(site->questions[0].disc_id, 0x0a000001u);
  EXPECT_EQ(site->questions[0].title, "Old");
  ASSERT_EQ(site->results.size(), 1u);
  const PluginResult& r = site->results[0];
  // Skipped is counted and declared valid, so the host can show it.
  EXPECT_EQ(r.size, 24u);
  EXPECT_EQ(r.valid_mask, 15u);
  EXPECT_EQ(r.processed, 3u);
  EXPECT_EQ(r.created, 0u);
  EXPECT_EQ(r.updated, 0u);
  EXPECT_EQ(r.skipped, 3u);
  EXPECT_EQ(Disc(0x0a000003, "Artist"), "Old");
}

TEST_F(CommonTest, WithoutASiteEveryExistingRecordIsOverwrittenKeepingItsOtherFields) {
  EXPECT_EQ(ImportThree(nullptr), S_OK);
  for (uint32_t id : {0x0a000001u, 0x0a000002u, 0x0a000003u}) {
    EXPECT_EQ(Disc(id, "Artist"), "New Artist");
    EXPECT_EQ(Disc(id, "PlayList"), "!!");  // fields the import does not bring stay
  }
}

// Abort, and a question that fails (its window went away unanswered), keep
// the record asked about and stop the whole import: nothing after it is
// stored, what came before stays.
TEST_F(CommonTest, AbortOrAFailedQuestionKeepsTheRecordAndStopsTheImport) {
  struct Case {
    std::deque<uint32_t> answers;  // the failing question comes after these
    bool fail;
    size_t questions;
    uint32_t processed, updated, skipped;
  };
  const Case cases[] = {
      {{kOverwriteAbort}, false, 1, 0, 0, 0},
      {{kOverwriteUpdate, kOverwriteSkip, kOverwriteAbort}, false, 3, 2, 1, 1},
      {{}, true, 1, 0, 0, 0},
      {{kOverwriteUpdate}, true, 2, 1, 1, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.answers.size() << (c.fail ? " then fail" : ""));
    StartOver("case" + std::to_string(n++) + ".rkc");
    Ref<RecordingSite> site = NewSite();
    site->answers = c.answers;
    if (c.fail) site->fail_after = c.answers.size();
    EXPECT_EQ(ImportThree(site.Get()), S_OK);
    EXPECT_EQ(site->questions.size(), c.questions);
    const uint32_t ids[] = {0x0a000001u, 0x0a000002u, 0x0a000003u};
    for (size_t i = 0; i < 3; ++i) {
      const bool updated = i < c.updated;
      EXPECT_EQ(Disc(ids[i], "Artist"), updated ? "New Artist" : "Old") << i;
      EXPECT_EQ(Disc(ids[i], "Title"), updated ? "New 0a00000" + std::to_string(i + 1) : "Old");
    }
    if (c.processed == 0) {
      EXPECT_TRUE(site->results.empty());
    } else {
      ASSERT_EQ(site->results.size(), 1u);
      EXPECT_EQ(site->results[0].processed, c.processed);
      EXPECT_EQ(site->results[0].updated, c.updated);
      EXPECT_EQ(site->results[0].skipped, c.skipped);
    }
  }
}

TEST_F(CommonTest, AnImportThatHandlesNothingReportsNoResult) {
  file_ = WriteFile("empty.xmcd", "no discs here\n");
  Ref<RecordingSite> site = NewSite();
  EXPECT_EQ(ImportThree(site.Get()), S_OK);
  EXPECT_TRUE(site->results.empty());
  EXPECT_THAT(site->statuses, ElementsAre("Importing file 1 of 1"));
}

}  // namespace
}  // namespace tuneport::testing
