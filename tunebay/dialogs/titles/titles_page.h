// The "Titles" page: artist, disc title, category and track titles of the
// disc in the drive, typed by the user or fetched by a lookup run from the
// page, written to the disc's record when the sheet is confirmed.
#pragma once

#include <memory>
#include <optional>
#include <string>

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
  bool OnSetActive() override;

  // "&Set": the edit's text becomes the selected track's title; the next
  // track (after the last, the first) is selected.
  void SetTrackTitle();
  void SelectTrack(int index);
  // "&Acquire": a lookup of the page's disc, waited for in the connection
  // window (a progress window where there is none); several matches are
  // offered to choose from unless one was chosen for the disc before. The
  // page is refilled on success (nothing is stored before Apply).
  void Acquire();
  // "Choose &Match...": the same lookup, the match chosen before ignored, so
  // that the server's matches are offered again.
  void ChooseMatchAgain();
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
  void RunAcquire(bool choose_again);
  HRESULT WaitWithProgressWindow(AcquisitionRunner* runner);

  std::unique_ptr<Ui::TitlesPage> ui_;
  DiscCopy disc_;
  DiscCopy loaded_;  // as the page was opened: Apply writes only a changed record
  bool artists_listed_ = false;
  bool focus_placed_ = false;
  // The match a lookup from this page read, stored with the record on Apply.
  std::optional<std::string> fetched_match_;
};

}  // namespace tunebay::dialogs
