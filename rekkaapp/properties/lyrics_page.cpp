#include "rekkaapp/properties/lyrics_page.h"

#include "ui_lyrics_page.h"

namespace rekkaapp {

CLyricsPage::CLyricsPage(const SheetContext* context, QWidget* parent)
    : CRecordPage("Lyrics", context, parent), ui_(std::make_unique<Ui::LyricsPage>()) {
  ui_->setupUi(this);
  connect(ui_->instrumental, &QCheckBox::toggled, this,
          [this](bool on) { ui_->lyrics->setEnabled(!on); });
}

CLyricsPage::~CLyricsPage() = default;

void CLyricsPage::Load() {
  const bool instrumental = Int(TrackName("Instrumental"), 0) != 0;
  ui_->instrumental->setChecked(instrumental);
  ui_->lyrics->setEnabled(!instrumental);
  ui_->lyrics->setPlainText(Text(TrackName("Lyric")));
}

void CLyricsPage::Store() {
  PutInt(TrackName("Instrumental"), ui_->instrumental->isChecked() ? 1 : 0);
  PutText(TrackName("Lyric"), ui_->lyrics->toPlainText());
}

}  // namespace rekkaapp
