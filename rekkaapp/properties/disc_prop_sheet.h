// CDiscPropSheet: the modal sheet over one open disc record, in two modes.
// The disc sheet ("CD Properties": General, Recording, Comments, Cover,
// Status) has a "&Tracks..." button that applies, saves and ends the sheet
// with kTracksResult so that the caller opens the track sheet. The track
// sheet ("Track Properties - n of m": General, Recording, Comments, Lyrics)
// shows one track at a time; "<<" and ">>" apply, save and step.
//
// OK applies every page that was shown and saves the record, and closes only
// when the save succeeded; Cancel writes nothing more. After each save the saved handler learns the disc id and
// whether its artist or title changed (the pages reload, the tree retitles).
// The page last shown in each mode opens the next sheet of that mode.
#pragma once

#include <QList>
#include <functional>

#include "rekkaapp/properties/record_page.h"
#include "tunelib/kit/skin/bkgnd_property_sheet.h"

class QHBoxLayout;
class QPushButton;

namespace rekkaapp {

class CDiscPropSheet : public CBkgndPropertySheet {
  Q_OBJECT

 public:
  static constexpr int kTracksResult = 8993;
  using SavedHandler = std::function<void(uint32_t disc, bool changed)>;

  // track -1: the disc sheet (track_count is then read from the record);
  // else the track sheet at that 0-based track of track_count tracks (the
  // record's "TrackCount", -1 when it has none).
  CDiscPropSheet(CBrowserDoc* doc, ICatalogueRecord* record, uint32_t disc, int track,
                 int track_count, QWidget* parent = nullptr);
  ~CDiscPropSheet() override;

  void set_saved_handler(SavedHandler handler) { saved_ = std::move(handler); }

  void accept() override;
  // Saves the record and tells the saved handler; false (with the message
  // shown) when it could not be saved.
  bool Save();
  // "<<" (-1) and ">>" (+1).
  void StepTrack(int delta);

  int track() const { return context_.track; }
  // The catalogue is damaged and open read-only: OK is disabled, saving
  // refuses with the reason.
  bool read_only() const;
  QPushButton* tracks_button() const { return tracks_; }
  QPushButton* previous_button() const { return previous_; }
  QPushButton* next_button() const { return next_; }
  CRecordPage* page(int index) const;

  // The page a sheet of this mode opens on; tests reset it.
  static int& RememberedPage(bool track_mode);

 private:
  QPushButton* AddLeftButton(const QString& text);
  bool ApplyPages();
  void UpdateCaption();
  void UpdateStepButtons();
  void ShowTracks();

  SheetContext context_;
  QString artist_;
  QString title_;
  SavedHandler saved_;
  QHBoxLayout* left_buttons_ = nullptr;
  QPushButton* tracks_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
};

// The document's sheet runner: the disc sheet (and, after "&Tracks...",
// the track sheet on the same record at track 0) or the track sheet.
void RunPropertySheets(CBrowserDoc* doc, ICatalogueRecord* record, uint32_t disc, int track,
                       QWidget* parent, const CDiscPropSheet::SavedHandler& saved);

}  // namespace rekkaapp
