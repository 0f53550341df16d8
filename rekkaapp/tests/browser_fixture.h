// Test fixture for the browser's parts as they meet the catalogue: a fresh
// registry folder with rekka registered by regsvr, a temporary folder for
// catalogue files, discs written through the component interfaces, and
// recorded messages.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "include/catalogue.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/tests/run_process.h"
#include "platform/com/tests/temp_config_dir.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "rekkaapp/app/user_message.h"

namespace rekkaapp::testing {

using vantrel::com::Ref;

struct Disc {
  uint32_t id;
  std::string artist;  // "" leaves the field out
  std::string title;
  std::string category;
  int tracks = 2;
};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto reg = vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
    ASSERT_EQ(reg.exit_code, 0) << reg.output;
    std::string pattern = (std::filesystem::temp_directory_path() / "rekkaapp-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = SetMessageHandler([this](const std::string& text) { messages_.push_back(text); });
  }
  void TearDown() override {
    SetMessageHandler(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  static Ref<ICatalogue> NewDatabase() {
    Ref<ICatalogue> db;
    EXPECT_EQ(CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                               db.PutVoid()),
              S_OK);
    return db;
  }

  static void PutText(ICatalogueRecord* r, const std::string& name, const std::string& value) {
    VARIANT v = vantrel::com::MakeUtf8Variant(value);
    std::u16string wide = vantrel::text::Utf8ToUtf16(name);
    EXPECT_EQ(r->PutField(wide.c_str(), &v), S_OK);
    VariantClear(&v);
  }

  static void AddDiscs(ICatalogue* db, const std::vector<Disc>& discs) {
    ASSERT_EQ(db->Lock(), S_OK);
    for (const Disc& d : discs) {
      Ref<ICatalogueRecord> r;
      ASSERT_EQ(db->CreateRecord(kRecordKindDisc, d.id, r.Put()), S_OK);
      if (!d.artist.empty()) PutText(r.Get(), "Artist", d.artist);
      if (!d.title.empty()) PutText(r.Get(), "Title", d.title);
      if (!d.category.empty()) PutText(r.Get(), "Category", d.category);
      VARIANT n = vantrel::com::MakeInt32Variant(d.tracks);
      r->PutField(u"TrackCount", &n);
      for (int t = 1; t <= d.tracks; ++t) PutText(r.Get(), "Track" + std::to_string(t), "Song " + std::to_string(t));
      ASSERT_EQ(r->Save(), S_OK);
    }
    ASSERT_EQ(db->Unlock(), S_OK);
  }

  // A new catalogue `name` holding discs.
  std::string MakeCatalogue(const std::string& name, const std::vector<Disc>& discs) {
    std::string path = PathOf(name);
    Ref<ICatalogue> db = NewDatabase();
    std::u16string wide = vantrel::text::Utf8ToUtf16(path);
    EXPECT_EQ(db->Create(wide.c_str()), S_OK);
    AddDiscs(db.Get(), discs);
    db->Close();
    return path;
  }

  // Runs the event loop until done() or five seconds passed.
  template <class Done>
  static bool WaitFor(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
  }

  std::string dir_;
  std::vector<std::string> messages_;
  MessageHandler previous_;
  vantrel::testing::TempConfigDir config_;
};

}  // namespace rekkaapp::testing
