// CLyricsPage ("Lyrics"): the shown track's instrumental mark and lyrics;
// the lyrics are greyed while the track is instrumental but kept and stored.
#pragma once

#include <memory>

#include "rekkaapp/properties/record_page.h"

namespace Ui {
class LyricsPage;
}

namespace rekkaapp {

class CLyricsPage : public CRecordPage {
  Q_OBJECT

 public:
  explicit CLyricsPage(const SheetContext* context, QWidget* parent = nullptr);
  ~CLyricsPage() override;

 protected:
  void Load() override;
  void Store() override;

 private:
  std::unique_ptr<Ui::LyricsPage> ui_;
};

}  // namespace rekkaapp
