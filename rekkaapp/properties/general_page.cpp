#include "rekkaapp/properties/general_page.h"

#include <QAbstractItemView>
#include <QEvent>

#include "rekkaapp/app/user_message.h"
#include "rekkaapp/document/browser_doc.h"
#include "ui_general_page.h"

namespace rekkaapp {

namespace {

const QString kVariousArtists = QStringLiteral("Various Artists");
const QStringList kCategories = {"blues", "classical", "country", "data",   "folk",      "jazz",
                                 "misc",  "newage",    "reggae",  "rock",   "soundtrack"};

}  // namespace

CGeneralPage::CGeneralPage(const SheetContext* context, QWidget* parent)
    : CRecordPage("General", context, parent), ui_(std::make_unique<Ui::GeneralPage>()) {
  ui_->setupUi(this);
  connect(ui_->various, &QCheckBox::clicked, this, &CGeneralPage::VariousClicked);
  // The lookup lists are filled on the first drop-down, while still empty.
  ui_->artist->view()->installEventFilter(this);
  ui_->label->view()->installEventFilter(this);
  ui_->artist->installEventFilter(this);
  ui_->label->installEventFilter(this);
}

CGeneralPage::~CGeneralPage() = default;

bool CGeneralPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Show ||
      event->type() == QEvent::KeyPress) {
    for (auto [combo, field] : {std::pair{ui_->artist, "Artist"}, std::pair{ui_->label, "Label"}}) {
      if ((watched == combo || watched == combo->view()) && combo->count() == 0 && context().doc) {
        const QString text = combo->currentText();
        combo->addItems(context().doc->FillFromLookup(field));
        combo->setCurrentText(text);
      }
    }
  }
  return CRecordPage::eventFilter(watched, event);
}

void CGeneralPage::Load() {
  ui_->artist->setCurrentText(Text("Artist"));
  ui_->title->setText(Text("Title"));
  ui_->label->setCurrentText(Text("Label"));
  ui_->number->setText(Text("Number"));
  ui_->releaseDate->setText(Text("ReleaseDate"));
  const bool various = Int("VariousArtists", 0) != 0;
  various_loaded_ = various;
  ui_->various->setChecked(various);
  VariousClicked(various);
  // A category of the disc's own (imported, or typed elsewhere) is offered
  // after the eleven, so that it is shown and kept until another is chosen.
  const QString category = Text("Category");
  ui_->category->clear();
  ui_->category->addItems(kCategories);
  if (!category.isEmpty() && !kCategories.contains(category)) ui_->category->addItem(category);
  ui_->category->setCurrentIndex(ui_->category->findText(category, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void CGeneralPage::VariousClicked(bool on) {
  ui_->artist->setEnabled(!on);
  if (on) ui_->artist->setCurrentText(kVariousArtists);
}

QString CGeneralPage::ShownArtist() const {
  return ui_->various->isChecked() ? kVariousArtists : ui_->artist->currentText();
}

bool CGeneralPage::CheckValues() {
  if (ShownArtist().isEmpty()) {
    ShowMessage("Empty Artist field is not allowed.", MessageKind::kWarning);
    ui_->artist->setFocus();
    return false;
  }
  if (ui_->title->text().isEmpty()) {
    ShowMessage("Empty Title field is not allowed.", MessageKind::kWarning);
    ui_->title->setFocus();
    return false;
  }
  return true;
}

void CGeneralPage::Store() {
  // A disc marked various when the page was read keeps its stored artist
  // (the box only shows "Various Artists" over it) until the user clears it.
  if (!(various_loaded_ && ui_->various->isChecked())) PutText("Artist", ShownArtist());
  PutText("Title", ui_->title->text());
  PutTextOrRemove("Label", ui_->label->currentText());
  PutText("Category", ui_->category->currentText());
  PutTextOrRemove("Number", ui_->number->text());
  PutTextOrRemove("ReleaseDate", ui_->releaseDate->text());
  PutInt("VariousArtists", ui_->various->isChecked() ? 1 : 0);
}

}  // namespace rekkaapp
