// The "Titles" page: artist, disc title, category and track titles of the
// disc in the drive, typed by the user or fetched by a lookup run from the
// page, written to the disc's record when the sheet is confirmed.
#pragma once

#include <memory>

#include "tunebay/acquisition.h"
#include "tunebay/dialogs/options_page.h"
#include "tunebay/dialogs/titles/disc_copy.h"

namespace Ui {
class TitlesPage;
}

namespace tunebay::dialogs {

// The eleven CDDB categories, in list order.
extern const char* const kCategories[11];

class CTitlesPage : public COptionsPage {
  Q_OBJECT

 public:
  CTitlesPage(const OptionsContext& context, DiscCopy disc, QWidget* parent = nullptr);
  ~CTitlesPage() override;

  void Load() override;
  void Apply() override;

  // "&Set": the edit's text becomes the selected track's title; the next
  // track (after the last, the first) is selected.
  void SetTrackTitle();
  void SelectTrack(int index);
  // "&Acquire": a lookup of the page's disc, waited for with a progress
  // window; the page is refilled on success (nothing is stored yet).
  void Acquire();
  // Refill from a finished lookup.
  void TakeFetched(const vantrel::cddb::LookupDisc& fetched);
  const DiscCopy& disc() const { return disc_; }
  Ui::TitlesPage* ui() const { return ui_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillTrackList();
  void SelectCategory(const std::string& category);
  void ReadFields();
  QString TrackEntry(int index) const;
  void FillArtists();

  std::unique_ptr<Ui::TitlesPage> ui_;
  DiscCopy disc_;
  bool artists_listed_ = false;
};

}  // namespace tunebay::dialogs
