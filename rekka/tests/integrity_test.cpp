// The catalogue on a disk that fails (the io_fault_shim linked in front of
// the C library): every write that did not reach the disk is reported to its
// caller, and a failed Open leaves the object free for another.
#include <gtest/gtest.h>

#include <cstdlib>

#include "rekka/tests/catalogue_fixture.h"

extern "C" int vantrel_io_fault_shim_present();

namespace rekka::testing {
namespace {

// Arms one fault of the shim for the catalogue files of the test until it
// goes out of scope.
class DiskFault {
 public:
  DiskFault(const char* variable, const char* value) : variable_(variable) {
    setenv("VANTREL_IO_FAULT_PATH", ".rkc", 1);
    setenv(variable_, value, 1);
  }
  ~DiskFault() {
    unsetenv(variable_);
    unsetenv("VANTREL_IO_FAULT_PATH");
  }
  DiskFault(const DiskFault&) = delete;
  DiskFault& operator=(const DiskFault&) = delete;

 private:
  const char* variable_;
};

constexpr const char* kFsync = "VANTREL_IO_FAULT_FSYNC";
constexpr const char* kPwrite = "VANTREL_IO_FAULT_PWRITES";

class DiskFailureTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    ASSERT_EQ(vantrel_io_fault_shim_present(), 1);
  }
};

TEST_F(DiskFailureTest, ASaveThatDoesNotReachTheDiskFailsAndCanBeRepeated) {
  struct Case {
    const char* variable;
    const char* value;
    bool outer_lock;
    bool save_fails;  // else the outermost Unlock reports it
  };
  const Case cases[] = {
      {kFsync, "1", false, true},
      {kFsync, "1", true, false},
      {kPwrite, "0", false, true},
      {kPwrite, "0", true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + (c.outer_lock ? " inside Lock" : " alone"));
    const std::string name = "save" + std::to_string(n++) + ".rkc";
    Ref<ICatalogue> db = NewCatalogue(name);
    Ref<ICatalogueRecord> r;
    ASSERT_EQ(db->CreateRecord(kRecordKindDisc, 0x7A000001, r.Put()), S_OK);
    ASSERT_EQ(PutText(r.Get(), "Artist", "A"), S_OK);
    if (c.outer_lock) {
      ASSERT_EQ(db->Lock(), S_OK);
    }
    HRESULT saved, unlocked = S_OK;
    {
      DiskFault fault(c.variable, c.value);
      saved = r->Save();
      if (c.outer_lock) unlocked = db->Unlock();
    }
    if (c.save_fails) {
      EXPECT_NE(saved, S_OK) << std::hex << saved;
      // Still modified: the same save succeeds once the disk works again.
      EXPECT_EQ(r->Save(), S_OK);
    } else {
      EXPECT_EQ(saved, S_OK);
      EXPECT_NE(unlocked, S_OK) << std::hex << unlocked;
    }
    Ref<ICatalogue> again = OpenCatalogue(name);
    Ref<ICatalogueRecord> read;
    EXPECT_EQ(again->OpenRecord(kRecordKindDisc, 0x7A000001, 0, read.Put()), S_OK);
  }
}

TEST_F(DiskFailureTest, DeletesAndAttachmentsReportTheDisk) {
  Ref<ICatalogue> db = NewCatalogue();
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000001, {{"Artist", "A"}}), S_OK);
  Ref<ICatalogueRecord> r;
  ASSERT_EQ(db->OpenRecord(kRecordKindDisc, 0x7A000001, 0, r.Put()), S_OK);
  DiskFault fault(kFsync, "1");
  EXPECT_TRUE(FAILED(db->DeleteRecord(kRecordKindDisc, 0x7A000001)));
  EXPECT_TRUE(FAILED(r->PutBinary(W("cover").c_str(), "jpeg", 4)));
  EXPECT_TRUE(FAILED(r->DeleteBinary(W("cover").c_str())));
}

TEST_F(DiskFailureTest, AFailedOpenLeavesTheObjectDetached) {
  NewCatalogue()->Close();
  Ref<ICatalogue> db = NewDatabase();
  // Something that is no write-ahead log of the file under its log's name.
  std::filesystem::create_directory(PathOf("test.rkc-wal"));
  EXPECT_TRUE(FAILED(db->Open(W(PathOf("test.rkc")).c_str(), 0)));
  EXPECT_EQ(db->Lock(), E_UNEXPECTED);  // not attached
  EXPECT_EQ(db->Close(), S_FALSE);
  std::filesystem::remove(PathOf("test.rkc-wal"));
  EXPECT_EQ(db->Open(W(PathOf("test.rkc")).c_str(), 0), S_OK);
  EXPECT_EQ(SaveDisc(db.Get(), 0x01000001, {{"Title", "T"}}), S_OK);
}

}  // namespace
}  // namespace rekka::testing
