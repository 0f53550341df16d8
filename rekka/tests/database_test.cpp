// The database and record objects through their interfaces, created by
// class id from the registered library.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/com/task_memory.h"
#include "platform/debug/debug_output.h"
#include "platform/registry/registry.h"
#include "rekka/tests/catalogue_fixture.h"

namespace rekka::testing {
namespace {

using ::testing::HasSubstr;
using vantrel::registry::Hive;

constexpr IID IID_IInternetProtocol =
    vantrel::com::GuidLiteral("{79EAC9E4-BAF9-11CE-8C82-00AA004BA90B}");

using RegistrationTest = CatalogueTest;

TEST_F(RegistrationTest, RegistersBothClassesAndTheProtocolKey) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(u"Rekka.Database", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_RekkaDatabase);
  ASSERT_EQ(CLSIDFromProgID(u"Rekka.PluggableProtocolHandler", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_RekkaProtocol);
  std::string value;
  ASSERT_EQ(vantrel::registry::GetString(Hive::ClassesRoot, "PROTOCOLS\\Handler\\rekka", "CLSID",
                                         &value),
            S_OK);
  EXPECT_EQ(value, "{82D6F09F-4AC2-11D3-8BD9-0080ADB8683C}");
  ASSERT_EQ(vantrel::registry::GetString(
                Hive::ClassesRoot, "CLSID\\{FC5A53D0-4C0E-11D3-8BDA-0080ADB8683C}\\InprocServer32",
                "", &value),
            S_OK);
  EXPECT_EQ(value, std::filesystem::canonical(REKKA_LIBRARY_PATH).string());

  Ref<ICatalogue> db = NewDatabase();
  ASSERT_TRUE(db);
  Ref<IUnknown> other;
  EXPECT_EQ(db->QueryInterface(IID_IInternetProtocol, other.PutVoid()), E_NOINTERFACE);
}

TEST_F(RegistrationTest, ExportsOnlyTheThreeEntryPoints) {
  auto r = vantrel::testing::RunProcess({"/usr/bin/nm", "-D", "--defined-only", REKKA_LIBRARY_PATH});
  ASSERT_EQ(r.exit_code, 0);
  std::vector<std::string> exported;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    std::string addr, type, name;
    std::istringstream(line) >> addr >> type >> name;
    if (type == "T" || type == "W" || type == "D" || type == "B" || type == "V") {
      exported.push_back(name);
    }
  }
  EXPECT_THAT(exported, ::testing::UnorderedElementsAre("DllGetClassObject", "DllCanUnloadNow",
                                                        "DllRegisterServer"));
}

TEST_F(RegistrationTest, ARecordKeepsTheLibraryLoadedAfterItsDatabaseIsReleased) {
  Ref<ICatalogueRecord> record;
  {
    Ref<ICatalogue> db = NewCatalogue();
    ASSERT_EQ(db->CreateRecord(kRecordKindDisc, 0x11111111, record.Put()), S_OK);
  }
  void* lib = dlopen(REKKA_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto can_unload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(lib, "DllCanUnloadNow"));
  EXPECT_EQ(can_unload(), S_FALSE);
  // The record still reaches the file through its database.
  ASSERT_EQ(PutText(record.Get(), "Artist", "Kept"), S_OK);
  EXPECT_EQ(record->Save(), S_OK);
  record.Reset();
  EXPECT_EQ(can_unload(), S_OK);
  dlclose(lib);
  Ref<ICatalogue> db = OpenCatalogue();
  ASSERT_EQ(db->OpenRecord(kRecordKindDisc, 0x11111111, 0, record.Put()), S_OK);
  EXPECT_EQ(GetText(record.Get(), "Artist"), "Kept");
}

using LifecycleTest = CatalogueTest;

TEST_F(LifecycleTest, AttachDetachAndTheirErrors) {
  Ref<ICatalogue> db = NewDatabase();
  EXPECT_EQ(db->Create(nullptr), E_INVALIDARG);
  EXPECT_EQ(db->Open(nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(db->Close(), S_FALSE);
  EXPECT_EQ(db->Lock(), E_UNEXPECTED);
  EXPECT_EQ(db->Unlock(), E_UNEXPECTED);
  EXPECT_EQ(db->Open(W(PathOf("none.rkc")).c_str(), 0), STG_E_FILENOTFOUND);
  ASSERT_EQ(db->Create(W(PathOf("a.rkc")).c_str()), S_OK);
  EXPECT_EQ(db->Create(W(PathOf("b.rkc")).c_str()), E_FAIL);
  EXPECT_EQ(db->Open(W(PathOf("b.rkc")).c_str(), 0), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(PathOf("b.rkc")));
  EXPECT_EQ(db->Close(), S_OK);
  EXPECT_EQ(db->Close(), S_FALSE);
  // An existing file is never replaced by Create.
  EXPECT_EQ(db->Create(W(PathOf("a.rkc")).c_str()), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(db->Open(W(PathOf("a.rkc")).c_str(), 0), S_OK);
  EXPECT_EQ(db->Open(W(PathOf("a.rkc")).c_str(), 0), E_FAIL);
  EXPECT_EQ(db->Lock(), S_OK);
  EXPECT_EQ(db->Unlock(), S_OK);
}

TEST_F(LifecycleTest, OpenRefusesAnotherMagicOrVersionAndStaysDetached) {
  for (int byte : {0, 6}) {
    NewCatalogue("bad.rkc");
    std::string root = StreamBytes(PathOf("bad.rkc"), u"root");
    root[static_cast<size_t>(byte)] ^= 0x01;
    ReplaceStream(PathOf("bad.rkc"), u"root", root);
    Ref<ICatalogue> db = NewDatabase();
    EXPECT_EQ(db->Open(W(PathOf("bad.rkc")).c_str(), 0), E_FAIL) << byte;
    EXPECT_EQ(db->Close(), S_FALSE);
    EXPECT_EQ(StreamBytes(PathOf("bad.rkc"), u"root"), root) << "file changed";
    std::filesystem::remove(PathOf("bad.rkc"));
  }
}

TEST_F(LifecycleTest, NestedLocksOpenAndCloseTheFileOnce) {
  Ref<ICatalogue> db = NewCatalogue();
  vantrel::debug::ScopedCapture capture;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(db->Lock(), S_OK);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(db->Unlock(), S_OK);
  EXPECT_EQ(db->Unlock(), E_UNEXPECTED);
  EXPECT_EQ(capture.Text(),
            "Rekka: Database opened, time stamp 1.\nRekka: Database closed, time stamp 1.\n");
}

TEST_F(LifecycleTest, AShortTimeStampReadsAsZero) {
  NewCatalogue();
  ReplaceStream(PathOf("test.rkc"), u"root", StreamBytes(PathOf("test.rkc"), u"root").substr(0, 9));
  Ref<ICatalogue> db = NewDatabase();
  vantrel::debug::ScopedCapture capture;
  ASSERT_EQ(db->Open(W(PathOf("test.rkc")).c_str(), 0), S_OK);
  EXPECT_THAT(capture.Text(), HasSubstr("Rekka: Could not read database time stamp. Zero assumed.\n"
                                        "Rekka: Database opened, time stamp 0.\n"));
  EXPECT_EQ(RootStamp(PathOf("test.rkc")), 0u);
}

TEST_F(LifecycleTest, ASecondObjectInTheSameThreadCannotOpenALockedFile) {
  Ref<ICatalogue> first = NewCatalogue();
  Ref<ICatalogue> second = OpenCatalogue();
  ASSERT_EQ(first->Lock(), S_OK);
  HRESULT hr = second->Lock();
  EXPECT_TRUE(hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION) << std::hex << hr;
  Ref<ICatalogueRecord> r;
  EXPECT_EQ(second->OpenRecord(kRecordKindGlobal, 0, 0, r.Put()), hr);
  ASSERT_EQ(first->Unlock(), S_OK);
  EXPECT_EQ(second->Lock(), S_OK);
  EXPECT_EQ(second->Unlock(), S_OK);
}

TEST_F(LifecycleTest, ReleasingALockedObjectClosesTheFile) {
  {
    Ref<ICatalogue> db = NewCatalogue();
    ASSERT_EQ(db->Lock(), S_OK);
    ASSERT_EQ(db->Lock(), S_OK);
  }
  Ref<ICatalogue> other = OpenCatalogue();
  EXPECT_EQ(other->Lock(), S_OK);
  EXPECT_EQ(other->Unlock(), S_OK);
}

using RecordTest = CatalogueTest;

TEST_F(RecordTest, InvalidKindsAndKeysAreRefused) {
  Ref<ICatalogue> db = NewCatalogue();
  struct Case {
    uint32_t kind, key;
  };
  Ref<ICatalogueRecord> r;
  for (Case c : {Case{2, 0}, Case{2, 0xFFFFFFFF}, Case{1, 5}, Case{0, 1}, Case{3, 1}}) {
    EXPECT_EQ(db->OpenRecord(c.kind, c.key, 0, r.Put()), E_INVALIDARG) << c.kind << " " << c.key;
    EXPECT_EQ(db->CreateRecord(c.kind, c.key, r.Put()), E_INVALIDARG);
    EXPECT_EQ(db->DeleteRecord(c.kind, c.key), E_INVALIDARG);
  }
  EXPECT_EQ(db->CreateRecord(kRecordKindGlobal, 0, r.Put()), E_INVALIDARG);
  EXPECT_EQ(db->OpenRecord(kRecordKindDisc, 1, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(db->OpenRecord(kRecordKindDisc, 0x12345678, 0, r.Put()), E_FAIL);
  Ref<ICatalogue> detached = NewDatabase();
  EXPECT_EQ(detached->DeleteRecord(kRecordKindDisc, 1), E_UNEXPECTED);
  ASSERT_EQ(detached->CreateRecord(kRecordKindDisc, 1, r.Put()), S_OK);
  EXPECT_EQ(r->Save(), E_UNEXPECTED);
}

TEST_F(RecordTest, FieldsByNameAndHash) {
  Ref<ICatalogue> db = NewCatalogue();
  Ref<ICatalogueRecord> r;
  ASSERT_EQ(db->CreateRecord(kRecordKindDisc, 0x7A0B2C09, r.Put()), S_OK);
  ASSERT_EQ(PutText(r.Get(), "Artist", "Upper"), S_OK);
  ASSERT_EQ(PutText(r.Get(), "artist", "lower"), S_OK);
  EXPECT_EQ(GetText(r.Get(), "Artist"), "Upper");
  EXPECT_EQ(GetText(r.Get(), "artist"), "lower");
  EXPECT_EQ(GetText(r.Get(), "ARTIST"), "<missing>");
  ASSERT_EQ(PutInt(r.Get(), "TrackCount", 12), S_OK);
  EXPECT_EQ(GetText(r.Get(), "TrackCount"), "i:12");
  ASSERT_EQ(PutText(r.Get(), "TrackCount", "twelve"), S_OK);
  EXPECT_EQ(GetText(r.Get(), "TrackCount"), "twelve");
  VARIANT null_text;
  null_text.vt = VT_BSTR;
  null_text.bstrVal = nullptr;
  ASSERT_EQ(r->PutField(u"Label", &null_text), S_OK);
  EXPECT_EQ(GetText(r.Get(), "Label"), "");
  // Non-ASCII text travels as UTF-16 and is stored as UTF-8.
  ASSERT_EQ(PutText(r.Get(), "Title", "Caf\xC3\xA9 \xE2\x99\xAB"), S_OK);
  EXPECT_EQ(GetText(r.Get(), "Title"), "Caf\xC3\xA9 \xE2\x99\xAB");

  VARIANT v = vantrel::com::MakeInt32Variant(1);
  VARIANT wrong;
  wrong.vt = VT_EMPTY;
  EXPECT_EQ(r->PutField(nullptr, &v), E_INVALIDARG);
  EXPECT_EQ(r->PutField(u"", &v), E_INVALIDARG);
  EXPECT_EQ(r->PutField(u"X", nullptr), E_INVALIDARG);
  EXPECT_EQ(r->PutField(u"X", &wrong), E_INVALIDARG);
  EXPECT_EQ(r->GetField(u"Artist", nullptr), E_INVALIDARG);
  EXPECT_EQ(r->DeleteField(nullptr), E_INVALIDARG);
  EXPECT_EQ(r->DeleteField(u"Nothing"), S_FALSE);
  EXPECT_EQ(r->DeleteField(u"artist"), S_OK);
  EXPECT_EQ(GetText(r.Get(), "artist"), "<missing>");
  EXPECT_EQ(r->Reserved(1, 2, 3), E_NOTIMPL);

  // By hash: the hash of "Artist" reaches the same field.
  uint32_t hash = 0;
  for (char c : std::string("Artist")) hash = hash * 33 + static_cast<uint32_t>(c);
  VARIANT got;
  VariantInit(&got);
  ASSERT_EQ(r->GetFieldByHash(hash, &got), S_OK);
  EXPECT_EQ(vantrel::com::Utf8FromBstr(got.bstrVal), "Upper");
  VariantClear(&got);
  EXPECT_EQ(r->PutFieldByHash(hash, &v), S_OK);
  EXPECT_EQ(GetText(r.Get(), "Artist"), "i:1");
  EXPECT_EQ(r->DeleteFieldByHash(hash), S_OK);
  EXPECT_EQ(r->DeleteFieldByHash(hash), S_FALSE);
  uint32_t kind = 0, key = 0;
  EXPECT_EQ(r->GetKey(&kind, &key), S_OK);
  EXPECT_EQ(kind, 2u);
  EXPECT_EQ(key, 0x7A0B2C09u);
  EXPECT_EQ(r->GetKey(nullptr, nullptr), S_OK);
}

TEST_F(RecordTest, SavingCountsDiscChangesInTheTimeStamp) {
  Ref<ICatalogue> db = NewCatalogue();
  const std::string file = PathOf("test.rkc");
  {
    Ref<ICatalogueRecord> unsaved;
    ASSERT_EQ(db->CreateRecord(kRecordKindDisc, 0x10000001, unsaved.Put()), S_OK);
    PutText(unsaved.Get(), "Artist", "Never");
  }
  EXPECT_EQ(RootStamp(file), 1u);
  uint32_t total = 99;
  uint32_t keys[4];
  ASSERT_EQ(db->EnumKeys(kRecordKindDisc, 0, keys, &total), S_OK);
  EXPECT_EQ(total, 0u);

  Ref<ICatalogueRecord> r;
  ASSERT_EQ(db->CreateRecord(kRecordKindDisc, 0x10000001, r.Put()), S_OK);
  ASSERT_EQ(PutText(r.Get(), "Artist", "First"), S_OK);
  EXPECT_EQ(r->Save(), S_OK);
  EXPECT_EQ(r->Save(), S_FALSE);
  EXPECT_EQ(RootStamp(file), 2u);

  // The global record and attachments do not count.
  Ref<ICatalogueRecord> global;
  ASSERT_EQ(db->OpenRecord(kRecordKindGlobal, 0, 0, global.Put()), S_OK);
  ASSERT_EQ(PutInt(global.Get(), "General\\SkipTime", 20), S_OK);
  EXPECT_EQ(global->Save(), S_OK);
  EXPECT_EQ(r->PutBinary(u"cover", "jpeg", 4), S_OK);
  EXPECT_EQ(RootStamp(file), 2u);

  // Deleting a key that its bucket does not hold still counts.
  EXPECT_EQ(db->DeleteRecord(kRecordKindDisc, 0x10000002), S_OK);
  EXPECT_EQ(RootStamp(file), 3u);
  EXPECT_EQ(db->DeleteRecord(kRecordKindDisc, 0x20000002), S_FALSE);  // no bucket
  EXPECT_EQ(RootStamp(file), 3u);
  EXPECT_EQ(db->DeleteRecord(kRecordKindDisc, 0x10000001), S_OK);
  EXPECT_EQ(db->DeleteRecord(kRecordKindDisc, 0x10000001), S_FALSE);  // empty bucket
  EXPECT_EQ(RootStamp(file), 4u);
  EXPECT_EQ(StreamBytes(file, u"cd_data/100-"), std::string("\x97\x91\x59\x19\0\0\0\0", 8));
  // The attachment outlives its record.
  uint32_t size = 0;
  EXPECT_EQ(r->GetBinary(u"cover", &size, nullptr), S_OK);
  EXPECT_EQ(size, 4u);

  Ref<ICatalogue> again = OpenCatalogue();
  ASSERT_EQ(again->OpenRecord(kRecordKindGlobal, 0, 0, global.Put()), S_OK);
  EXPECT_EQ(GetText(global.Get(), "General\\SkipTime"), "i:20");
}

TEST_F(RecordTest, ARecordIsAPrivateCopy) {
  Ref<ICatalogue> db = NewCatalogue();
  ASSERT_EQ(SaveDisc(db.Get(), 0x30000001, {{"Title", "One"}}), S_OK);
  Ref<ICatalogueRecord> a, b;
  ASSERT_EQ(db->OpenRecord(kRecordKindDisc, 0x30000001, 0, a.Put()), S_OK);
  ASSERT_EQ(db->OpenRecord(kRecordKindDisc, 0x30000001, 0, b.Put()), S_OK);
  EXPECT_EQ(a->Save(), S_FALSE);  // a freshly read record is not modified
  ASSERT_EQ(PutText(a.Get(), "Title", "Two"), S_OK);
  ASSERT_EQ(a->Save(), S_OK);
  EXPECT_EQ(GetText(b.Get(), "Title"), "One");
}

TEST_F(RecordTest, TwoDiscsOfOneBucketKeepTheOrderOfTheirLastSave) {
  Ref<ICatalogue> db = NewCatalogue();
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000001, {{"Title", "first v1"}}), S_OK);
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000002, {{"Title", "second"}}), S_OK);
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000001, {{"Title", "first v2"}}), S_OK);
  ASSERT_EQ(SaveDisc(db.Get(), 0x01000001, {{"Title", "other"}}), S_OK);
  uint32_t keys[8] = {};
  uint32_t total = 0;
  ASSERT_EQ(db->EnumKeys(kRecordKindDisc, 2, keys, &total), S_OK);
  EXPECT_EQ(total, 3u);
  EXPECT_EQ(keys[0], 0x01000001u);
  EXPECT_EQ(keys[1], 0x7A000002u);
  EXPECT_EQ(keys[2], 0u);  // beyond the capacity
  ASSERT_EQ(db->EnumKeys(kRecordKindDisc, 8, keys, &total), S_OK);
  EXPECT_EQ(keys[2], 0x7A000001u);
  EXPECT_EQ(db->EnumKeys(kRecordKindGlobal, 8, keys, &total), E_INVALIDARG);
  EXPECT_EQ(db->EnumKeys(kRecordKindDisc, 8, nullptr, &total), E_INVALIDARG);
  EXPECT_EQ(db->EnumKeys(kRecordKindDisc, 8, keys, nullptr), E_INVALIDARG);
  Ref<ICatalogueRecord> r;
  ASSERT_EQ(db->OpenRecord(kRecordKindDisc, 0x7A000001, 0, r.Put()), S_OK);
  EXPECT_EQ(GetText(r.Get(), "Title"), "first v2");
}

// Inside one lock the saves of a bucket wait for the outermost Unlock; what
// a client reads in between is what it saved, and a listing in the middle
// (which writes what waits) changes nothing of that.
TEST_F(RecordTest, InsideOneLockReadsSeeTheSavesOfTheBatch) {
  Ref<ICatalogue> db = NewCatalogue();
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000003, {{"Title", "stored"}}), S_OK);
  auto title = [&db](uint32_t key) {
    Ref<ICatalogueRecord> r;
    return SUCCEEDED(db->OpenRecord(kRecordKindDisc, key, 0, r.Put())) ? GetText(r.Get(), "Title")
                                                                       : std::string("<none>");
  };
  ASSERT_EQ(db->Lock(), S_OK);
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000001, {{"Title", "first v1"}}), S_OK);
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000002, {{"Title", "second"}}), S_OK);
  EXPECT_EQ(title(0x7A000001), "first v1");
  EXPECT_EQ(title(0x7A000003), "stored");
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000001, {{"Title", "first v2"}}), S_OK);
  EXPECT_EQ(title(0x7A000001), "first v2");
  EXPECT_EQ(db->DeleteRecord(kRecordKindDisc, 0x7A000002), S_OK);
  EXPECT_EQ(title(0x7A000002), "<none>");
  uint32_t keys[8] = {};
  uint32_t total = 0;
  ASSERT_EQ(db->EnumKeys(kRecordKindDisc, 8, keys, &total), S_OK);
  EXPECT_EQ(total, 2u);
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000003, {{"Title", "stored v2"}}), S_OK);
  ASSERT_EQ(SaveDisc(db.Get(), 0x7A000002, {{"Title", "second again"}}), S_OK);
  EXPECT_EQ(title(0x7A000003), "stored v2");
  ASSERT_EQ(db->Unlock(), S_OK);

  Ref<ICatalogue> again = OpenCatalogue();
  ASSERT_EQ(again->EnumKeys(kRecordKindDisc, 8, keys, &total), S_OK);
  ASSERT_EQ(total, 3u);
  EXPECT_EQ(keys[0], 0x7A000001u);
  EXPECT_EQ(keys[1], 0x7A000003u);
  EXPECT_EQ(keys[2], 0x7A000002u);
  db = again;
  EXPECT_EQ(title(0x7A000002), "second again");
  EXPECT_EQ(title(0x7A000001), "first v2");
}

TEST_F(RecordTest, Attachments) {
  Ref<ICatalogue> db = NewCatalogue();
  Ref<ICatalogueRecord> disc, global;
  ASSERT_EQ(db->CreateRecord(kRecordKindDisc, 0x7A0B2C09, disc.Put()), S_OK);
  ASSERT_EQ(db->OpenRecord(kRecordKindGlobal, 0, 0, global.Put()), S_OK);
  uint32_t size = 0;
  void* data = nullptr;
  EXPECT_EQ(disc->GetBinary(u"cover", &size, &data), STG_E_FILENOTFOUND);
  EXPECT_EQ(disc->PutBinary(u"cover", nullptr, 3), E_INVALIDARG);
  EXPECT_EQ(disc->PutBinary(u"", "x", 1), E_INVALIDARG);
  EXPECT_EQ(global->PutBinary(u"cover", "x", 1), E_INVALIDARG);
  EXPECT_EQ(global->GetBinary(u"cover", &size, nullptr), E_INVALIDARG);
  EXPECT_EQ(disc->GetBinary(u"cover", nullptr, nullptr), E_INVALIDARG);

  std::string picture(10000, '\0');
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
  ASSERT_EQ(disc->PutBinary(u"cover", picture.data(), static_cast<uint32_t>(picture.size())), S_OK);
  EXPECT_EQ(StreamBytes(PathOf("test.rkc"), u"cd_data/cover7A0B2C09"), picture);
  ASSERT_EQ(disc->GetBinary(u"cover", &size, nullptr), S_OK);
  EXPECT_EQ(size, picture.size());
  ASSERT_EQ(disc->GetBinary(u"cover", &size, &data), S_OK);
  EXPECT_EQ(std::string(static_cast<char*>(data), size), picture);
  CoTaskMemFree(data);
  EXPECT_EQ(disc->Save(), S_OK);  // attachments do not clear "modified"

  ASSERT_EQ(disc->PutBinary(u"cover", nullptr, 0), S_OK);
  EXPECT_EQ(disc->GetBinary(u"cover", &size, &data), E_UNEXPECTED);
  EXPECT_EQ(disc->DeleteBinary(u"cover"), S_OK);
  EXPECT_EQ(disc->DeleteBinary(u"cover"), STG_E_FILENOTFOUND);
  // A name too long for an element name gets the storage's error.
  EXPECT_EQ(disc->PutBinary(std::u16string(24, u'n').c_str(), "x", 1), STG_E_INVALIDNAME);
}

TEST_F(RecordTest, GetInfo) {
  Ref<ICatalogue> db = NewDatabase();
  uint32_t buffer[2] = {};
  uint32_t written = 0;
  EXPECT_EQ(db->GetInfo(1, 0, buffer, &written), E_INVALIDARG);
  EXPECT_EQ(db->GetInfo(1, 4, nullptr, &written), E_INVALIDARG);
  EXPECT_EQ(db->GetInfo(2, 4, buffer, &written), E_INVALIDARG);
  EXPECT_EQ(db->GetInfo(1, 3, buffer, &written), E_OUTOFMEMORY);
  EXPECT_EQ(db->GetInfo(1, 8, buffer, &written), S_OK);
  EXPECT_EQ(buffer[0], 11u);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(db->GetInfo(1, 4, buffer, nullptr), S_OK);
}

// The change counter for watchers of the file: it moves with record writes,
// and asking for it leaves the file as it was (any access else rewrites it).
TEST_F(RecordTest, TimeStampMovesWithWritesAndIsReadWithoutWriting) {
  Ref<ICatalogueChanges> changes;
  ASSERT_EQ(NewDatabase().As(IID_ICatalogueChanges, &changes), S_OK);
  uint32_t stamp = 0;
  EXPECT_EQ(changes->GetTimeStamp(&stamp), E_UNEXPECTED);

  Ref<ICatalogue> db = NewCatalogue();
  ASSERT_EQ(db.As(IID_ICatalogueChanges, &changes), S_OK);
  EXPECT_EQ(changes->GetTimeStamp(nullptr), E_INVALIDARG);
  ASSERT_EQ(changes->GetTimeStamp(&stamp), S_OK);
  const uint32_t first = stamp;
  Ref<ICatalogueRecord> disc;
  ASSERT_EQ(db->CreateRecord(kRecordKindDisc, 0x0a000001, disc.Put()), S_OK);
  VARIANT v = vantrel::com::MakeUtf8Variant("Band");
  ASSERT_EQ(disc->PutField(u"Artist", &v), S_OK);
  VariantClear(&v);
  ASSERT_EQ(disc->Save(), S_OK);
  ASSERT_EQ(changes->GetTimeStamp(&stamp), S_OK);
  EXPECT_GT(stamp, first);

  const auto written = std::filesystem::last_write_time(PathOf("test.rkc"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  uint32_t again = 0;
  ASSERT_EQ(changes->GetTimeStamp(&again), S_OK);
  EXPECT_EQ(again, stamp);
  EXPECT_EQ(std::filesystem::last_write_time(PathOf("test.rkc")), written);
  // Inside a lock it is the open file's.
  ASSERT_EQ(db->Lock(), S_OK);
  EXPECT_EQ(changes->GetTimeStamp(&again), S_OK);
  EXPECT_EQ(again, stamp);
  EXPECT_EQ(db->Unlock(), S_OK);
  // A file that is gone has no time stamp.
  std::filesystem::rename(PathOf("test.rkc"), PathOf("aside.rkc"));
  EXPECT_TRUE(FAILED(changes->GetTimeStamp(&again)));
}

// Damage as the file rules describe it, each in one bucket: that bucket
// fails, the others keep working.
TEST_F(RecordTest, DamagedBucketsFailAloneAndNothingIsRepaired) {
  const std::string file = PathOf("test.rkc");
  struct Damage {
    const char* what;
    std::string (*apply)(std::string);
    HRESULT listing;  // listing reads only header and directory
  };
  const Damage damages[] = {
      {"short header", [](std::string b) { return b.substr(0, 6); }, E_FAIL},
      {"wrong magic", [](std::string b) { b[1] ^= 1; return b; }, E_FAIL},
      {"short directory", [](std::string b) { return b.substr(0, 20); }, E_FAIL},
      {"record ends early", [](std::string b) { return b.substr(0, b.size() - 3); }, S_OK},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::filesystem::remove(file);
    Ref<ICatalogue> db = NewCatalogue();
    ASSERT_EQ(SaveDisc(db.Get(), 0x50000001, {{"Title", "a"}}), S_OK);
    ASSERT_EQ(SaveDisc(db.Get(), 0x50000002, {{"Title", "b"}}), S_OK);
    ASSERT_EQ(SaveDisc(db.Get(), 0x60000001, {{"Title", "c"}}), S_OK);
    std::string damaged = d.apply(StreamBytes(file, u"cd_data/500-"));
    ReplaceStream(file, u"cd_data/500-", damaged);
    Ref<ICatalogueRecord> r;
    EXPECT_EQ(db->OpenRecord(kRecordKindDisc, 0x50000002, 0, r.Put()), E_UNEXPECTED);
    EXPECT_EQ(SaveDisc(db.Get(), 0x50000003, {{"Title", "d"}}), E_UNEXPECTED);
    EXPECT_EQ(db->DeleteRecord(kRecordKindDisc, 0x50000001), E_UNEXPECTED);
    EXPECT_EQ(StreamBytes(file, u"cd_data/500-"), damaged);
    ASSERT_EQ(db->OpenRecord(kRecordKindDisc, 0x60000001, 0, r.Put()), S_OK);
    EXPECT_EQ(GetText(r.Get(), "Title"), "c");
    ASSERT_EQ(SaveDisc(db.Get(), 0x60000002, {{"Title", "e"}}), S_OK);
    const OLECHAR* names[] = {u"Title"};
    uint32_t counts[1];
    VARIANT* values[1];
    EXPECT_EQ(db->GetLookup(kRecordKindDisc, 0, 1, names, counts, values, nullptr), E_FAIL);
    uint32_t keys[8], total;
    EXPECT_EQ(db->EnumKeys(kRecordKindDisc, 8, keys, &total), d.listing);
  }
}

TEST_F(RecordTest, ADamagedGlobalRecordCannotBeOpened) {
  Ref<ICatalogue> db = NewCatalogue();
  ReplaceStream(PathOf("test.rkc"), u"global", std::string("\2\0\0\0\1\0\0\0\3\0", 10));
  Ref<ICatalogueRecord> r;
  EXPECT_EQ(db->OpenRecord(kRecordKindGlobal, 0, 0, r.Put()), E_FAIL);
  EXPECT_FALSE(r);
  EXPECT_EQ(db->Lock(), S_OK);  // the failure left the object unlocked
  EXPECT_EQ(db->Unlock(), S_OK);
  EXPECT_EQ(db->Unlock(), E_UNEXPECTED);
}

}  // namespace
}  // namespace rekka::testing
