#include "tunebay/import_v20.h"

#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/text/utf.h"

namespace tunebay {

namespace {

void Show(const Version20ImportUi& ui, const char* text) {
  if (ui.message_box) ui.message_box(text);
}

void Busy(const Version20ImportUi& ui, bool busy) {
  if (ui.wait_cursor) ui.wait_cursor(busy);
}

}  // namespace

uint32_t Version20ImportFlags(const std::string& path) {
  return kVersion20ImportSettings | (path.empty() ? kVersion20DefaultFile : kVersion20PathGiven);
}

Version20Import ImportVersion20(ICatalogue* database, IPluginSite* progress, const std::string& path,
                     const Version20ImportUi& ui) {
  vantrel::com::Ref<IImporter> importer;
  if (FAILED(CoCreateInstance(CLSID_Version20Plugin, nullptr, CLSCTX_INPROC_SERVER, IID_IImporter,
                              importer.PutVoid()))) {
    Show(ui, "Cannot load import module.");
    return Version20Import::kFailed;
  }
  Busy(ui, true);
  std::u16string wide = vantrel::text::Utf8ToUtf16(path);
  HRESULT hr = importer->Import(database, progress, Version20ImportFlags(path),
                                path.empty() ? nullptr : wide.c_str());
  importer.Reset();
  Busy(ui, false);
  if (FAILED(hr)) {
    Show(ui, "Import failed.");
    return Version20Import::kFailed;
  }
  return hr == S_FALSE ? Version20Import::kNothingFound : Version20Import::kImported;
}

}  // namespace tunebay
