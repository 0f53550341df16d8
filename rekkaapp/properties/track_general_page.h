// CTrackGeneralPage ("General" of the track sheet): the shown track's title,
// artist (the disc's artist when the track has none of its own; stored empty
// while it equals the disc's, so that a later change of the disc artist
// applies to it), length, composer, lyric author and performer.
#pragma once

#include <memory>

#include "rekkaapp/properties/record_page.h"

namespace Ui {
class TrackGeneralPage;
}

namespace rekkaapp {

class CTrackGeneralPage : public CRecordPage {
  Q_OBJECT

 public:
  explicit CTrackGeneralPage(const SheetContext* context, QWidget* parent = nullptr);
  ~CTrackGeneralPage() override;

  // "%d:%02d" of a length in frames, "N/A" for 0.
  static QString LengthText(int32_t frames);

 protected:
  void Load() override;
  void Store() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::TrackGeneralPage> ui_;
};

}  // namespace rekkaapp
