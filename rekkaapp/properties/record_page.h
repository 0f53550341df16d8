// CRecordPage: a page of the disc or track sheet over one open disc record.
// It reads its fields the first time it is shown (and again when the track
// sheet steps to another track) and writes them back when the sheet applies;
// a page never shown is never applied, so its fields are not touched.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "include/catalogue.h"
#include "tunelib/kit/skin/bkgnd_property_page.h"

namespace rekkaapp {

class CBrowserDoc;

// What every page of a sheet sees.
struct SheetContext {
  CBrowserDoc* doc = nullptr;
  ICatalogueRecord* record = nullptr;  // held by the caller for the sheet's life
  uint32_t disc = 0;
  int track = -1;  // 0-based, or -1 for the disc sheet
  int track_count = 0;

  bool track_mode() const { return track >= 0; }
};

class CRecordPage : public CBkgndPropertyPage {
  Q_OBJECT

 public:
  CRecordPage(const QString& title, const SheetContext* context, QWidget* parent = nullptr);

  bool loaded() const { return loaded_; }
  // Reads the fields now (first display, or a new track).
  void Reload();
  // Validation and the write-back; only for a loaded page.
  bool Validate();
  void Apply();

  bool OnSetActive() override;
  bool OnKillActive() override { return Validate(); }

 protected:
  virtual void Load() = 0;
  virtual bool CheckValues() { return true; }
  virtual void Store() = 0;

  const SheetContext& context() const { return *context_; }
  // "%s%d" with the shown track's number (1-based).
  std::string TrackName(const char* base) const;

  QString Text(const std::string& field, const QString& fallback = QString()) const;
  int32_t Int(const std::string& field, int32_t fallback) const;
  bool Has(const std::string& field) const;
  // The writes leave a field alone when it already reads as the value (a
  // missing text reads as empty, a missing number as fallback), so that
  // a sheet writes only what the user changed.
  void PutText(const std::string& field, const QString& text) const;
  void PutInt(const std::string& field, int32_t value, int32_t fallback = 0) const;
  // An optional text the user emptied goes from the record, so that the
  // disc shows as one that never had it.
  void PutTextOrRemove(const std::string& field, const QString& text) const;

 private:
  const SheetContext* context_;
  bool loaded_ = false;
};

}  // namespace rekkaapp
