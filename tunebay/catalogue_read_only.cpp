// The catalogue read-only: attaching it so, the offers at start when it
// cannot be written, and after a write-back that failed.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "include/catalogue_repair.h"
#include "platform/text/utf.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/catalogue_failure.h"
#include "tunebay/message_box.h"
#include "tunebay/registry_settings.h"

namespace tunebay {

using vantrel::com::Ref;

HRESULT CatalogueAccess::Attach(const std::string& path, bool read_only, Ref<ICatalogue>* out) {
  Ref<ICatalogue> database;
  HRESULT hr = factory_(&database);
  if (FAILED(hr) || !database) return FAILED(hr) ? hr : E_FAIL;
  const std::u16string wide = vantrel::text::Utf8ToUtf16(path);
  if (read_only) {
    Ref<ICatalogueRepair> repair;
    hr = database->QueryInterface(IID_ICatalogueRepair, repair.PutVoid());
    if (SUCCEEDED(hr)) hr = repair->OpenReadOnly(wide.c_str());
  } else {
    hr = database->Open(wide.c_str(), 0);
  }
  if (SUCCEEDED(hr)) *out = std::move(database);
  return hr;
}

HRESULT CatalogueAccess::AttachForReading(const std::string& path, Ref<ICatalogue>* out) {
  HRESULT hr = Attach(path, true, out);
  if (SUCCEEDED(hr) || !IsWriteRefusal(hr)) return hr;
  std::string folder = (std::filesystem::temp_directory_path() / "tunebay-reading-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return hr;
  const std::string copy = folder + "/catalogue.rkc";
  std::error_code error;
  std::filesystem::copy_file(path, copy, error);
  const HRESULT copied = error ? hr : Attach(copy, true, out);
  if (FAILED(copied)) {
    std::filesystem::remove_all(folder, error);
    return copied;
  }
  RemoveReadingCopy();
  reading_copy_ = folder;
  return S_OK;
}

void CatalogueAccess::RemoveReadingCopy() {
  if (reading_copy_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(reading_copy_, ignored);
  reading_copy_.clear();
}

bool CatalogueAccess::OfferReadOnly(const std::string& path, HRESULT why, int flags) {
  const MessageAnswer answer = PlayerMessageBox(
      0, "Tunebay cannot save to its catalogue:\n" + path + "\n" + CatalogueFailureReason(why) +
             ".\n\nWould you like to browse for another catalogue?\n"
             "With No, Tunebay plays on with this one read-only: what you change is kept until "
             "Tunebay ends, but not saved.",
      MessageButtons::kYesNo);
  if (answer != MessageAnswer::kYes) return true;
  const std::string chosen = BrowseForCatalogue(path);
  if (chosen.empty()) return true;
  Ref<ICatalogue> read_only = std::move(database_);
  const HRESULT hr = TryOpen(chosen, flags & kOpenCreateIfMissing);
  if (FAILED(hr)) {
    database_ = std::move(read_only);
    path_ = path;
    read_only_ = true;
    PlayerMessageBox(0, "Could not open the catalogue:\n" + chosen + "\n" + CatalogueFailureReason(hr) +
                            ".\n\nTunebay plays on with\n" + path + "\nread-only.");
    return true;
  }
  read_only->Close();
  RemoveReadingCopy();
  SetDefaultCataloguePath(chosen);
  return true;
}

void CatalogueAccess::SaveFailed(HRESULT why, const std::string& what) {
  read_only_ = true;
  if (offering_) return;
  offering_ = true;
  HRESULT hr = why;
  std::string failed = what;
  for (;;) {
    const MessageAnswer again = PlayerMessageBox(
        0, "Could not save to the catalogue:\n" + path_ + " " + failed + "\n" + CatalogueFailureReason(hr) +
               ".\n\nYour changes are kept while Tunebay runs. Would you like to try saving them again?",
        MessageButtons::kYesNo);
    if (again == MessageAnswer::kYes) {
      Ref<ICatalogue> writable;
      hr = Attach(path_, false, &writable);
      if (FAILED(hr)) continue;
      database_->Close();
      database_ = std::move(writable);
      RemoveReadingCopy();
      read_only_ = false;
      hr = StoreUnsaved(&failed);
      read_only_ = FAILED(hr);
      if (SUCCEEDED(hr)) break;
      continue;
    }
    const MessageAnswer elsewhere = PlayerMessageBox(
        0, "Would you like to save the catalogue with your changes as another file?\n\n"
           "With No, Tunebay plays on with the catalogue read-only: your changes are kept until "
           "Tunebay ends, but not saved.",
        MessageButtons::kYesNo);
    if (elsewhere != MessageAnswer::kYes) break;
    const std::string target = BrowseForCatalogue(path_);
    if (target.empty()) break;
    const HRESULT copied = SaveElsewhere(target);
    if (SUCCEEDED(copied)) {
      PlayerMessageBox(0, "Your changes were saved in the catalogue:\n" + target +
                              "\n\nTunebay uses this catalogue from now on.");
      break;
    }
    PlayerMessageBox(0, "Could not save the catalogue as:\n" + target + "\n" + CatalogueFailureReason(copied) + ".");
  }
  // Read-only: reading must not write either.
  if (read_only_) {
    Ref<ICatalogue> readable;
    if (SUCCEEDED(AttachForReading(path_, &readable))) {
      database_->Close();
      database_ = std::move(readable);
    }
  }
  offering_ = false;
}

HRESULT CatalogueAccess::SaveElsewhere(const std::string& target) {
  std::error_code error;
  if (target != path_) {
    std::filesystem::copy_file(path_, target, std::filesystem::copy_options::overwrite_existing, error);
  }
  if (error) {
    const int code = error.value();
    return code == ENOSPC || code == EDQUOT ? STG_E_MEDIUMFULL
           : code == ENOENT                 ? STG_E_PATHNOTFOUND
                                            : STG_E_ACCESSDENIED;
  }
  Ref<ICatalogue> copy;
  HRESULT hr = Attach(target, false, &copy);
  if (FAILED(hr)) return hr;
  Ref<ICatalogue> old = std::move(database_);
  const std::string old_path = path_;
  database_ = std::move(copy);
  path_ = target;
  read_only_ = false;
  std::string failed;
  hr = StoreUnsaved(&failed);
  if (FAILED(hr)) {
    database_->Close();
    database_ = std::move(old);
    path_ = old_path;
    read_only_ = true;
    return hr;
  }
  old->Close();
  RemoveReadingCopy();
  SetDefaultCataloguePath(target);
  return S_OK;
}

}  // namespace tunebay
