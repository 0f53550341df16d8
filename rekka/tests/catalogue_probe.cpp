// A client process for the tests: saves or deletes discs in a catalogue
// through the registered server, so that tests can run several at once or
// cut one short at any sector write.
//   catalogue_probe save PATH FIRST COUNT STRIDE TAG
//   catalogue_probe delete PATH ID
//   catalogue_probe global PATH TAG
//   catalogue_probe batch PATH TAG ID... (all saved inside one Lock)
// Discs get "Title" = TAG and "Track1".."Track15" = "TAG track n".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "include/catalogue.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"

using vantrel::com::Ref;

namespace {

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "probe: %s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
  return 1;
}

HRESULT Put(ICatalogueRecord* r, const std::string& name, const std::string& value) {
  VARIANT v = vantrel::com::MakeUtf8Variant(value);
  HRESULT hr = r->PutField(vantrel::text::Utf8ToUtf16(name).c_str(), &v);
  VariantClear(&v);
  return hr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string command = argv[1];
  Ref<ICatalogue> db;
  HRESULT hr = CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICatalogue, db.PutVoid());
  if (FAILED(hr)) return Fail("CoCreateInstance", hr);
  hr = db->Open(vantrel::text::Utf8ToUtf16(argv[2]).c_str(), 0);
  if (FAILED(hr)) return Fail("Open", hr);
  if (command == "save" && argc == 7) {
    uint32_t first = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 16));
    int count = std::atoi(argv[4]);
    uint32_t stride = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 16));
    std::string tag = argv[6];
    for (int i = 0; i < count; ++i) {
      Ref<ICatalogueRecord> r;
      hr = db->CreateRecord(kRecordKindDisc, first + static_cast<uint32_t>(i) * stride, r.Put());
      if (FAILED(hr)) return Fail("CreateRecord", hr);
      Put(r.Get(), "Title", tag);
      for (int t = 1; t <= 15; ++t) Put(r.Get(), "Track" + std::to_string(t), tag + " track " + std::to_string(t));
      hr = r->Save();
      if (FAILED(hr)) return Fail("Save", hr);
    }
  } else if (command == "batch" && argc >= 5) {
    hr = db->Lock();
    if (FAILED(hr)) return Fail("Lock", hr);
    for (int i = 4; i < argc; ++i) {
      Ref<ICatalogueRecord> r;
      hr = db->CreateRecord(kRecordKindDisc, static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 16)), r.Put());
      if (FAILED(hr)) return Fail("CreateRecord", hr);
      Put(r.Get(), "Title", argv[3]);
      for (int t = 1; t <= 15; ++t) Put(r.Get(), "Track" + std::to_string(t), argv[3] + (" track " + std::to_string(t)));
      hr = r->Save();
      if (FAILED(hr)) return Fail("Save", hr);
    }
    hr = db->Unlock();
    if (FAILED(hr)) return Fail("Unlock", hr);
  } else if (command == "delete" && argc == 4) {
    hr = db->DeleteRecord(kRecordKindDisc, static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 16)));
    if (FAILED(hr)) return Fail("DeleteRecord", hr);
  } else if (command == "global" && argc == 4) {
    Ref<ICatalogueRecord> r;
    hr = db->OpenRecord(kRecordKindGlobal, 0, 0, r.Put());
    if (FAILED(hr)) return Fail("OpenRecord", hr);
    for (int k = 0; k < 40; ++k) Put(r.Get(), "General\\Key" + std::to_string(k), argv[3]);
    hr = r->Save();
    if (FAILED(hr)) return Fail("Save", hr);
  } else {
    return 2;
  }
  db->Close();
  return 0;
}
