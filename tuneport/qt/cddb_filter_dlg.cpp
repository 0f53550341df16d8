#include "tuneport/qt/cddb_filter_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tuneport {

namespace {

QComboBox* ModeList(QWidget* parent, uint32_t mode, const char* name) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->addItem(QStringLiteral("Equal"));
  list->addItem(QStringLiteral("Contains"));
  list->setCurrentIndex(mode == kCddbFilterContains ? 1 : 0);
  return list;
}

QLineEdit* TextField(QWidget* parent, const std::string& text, const char* name) {
  auto* field = new QLineEdit(QString::fromStdString(text), parent);
  field->setObjectName(name);
  return field;
}

uint32_t ModeOf(const QComboBox* list) {
  return list->currentIndex() == 1 ? kCddbFilterContains : kCddbFilterEqual;
}

}  // namespace

CCddbFilterDlg::CCddbFilterDlg(QWidget* parent, const CddbFilterSettings& settings)
    : QDialog(parent),
      artist_mode_(ModeList(this, settings.artist_mode, "artistMode")),
      artist_text_(TextField(this, settings.artist, "artistText")),
      title_mode_(ModeList(this, settings.title_mode, "titleMode")),
      title_text_(TextField(this, settings.title, "titleText")) {
  setWindowTitle(QStringLiteral("Filter"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Import only items where..."), this));

  auto* rows = new QGridLayout;
  auto* artist_label = new QLabel(QStringLiteral("'&Artist' field"), this);
  artist_label->setBuddy(artist_mode_);
  rows->addWidget(artist_label, 0, 0);
  rows->addWidget(artist_mode_, 0, 1);
  rows->addWidget(artist_text_, 0, 2);
  auto* title_label = new QLabel(QStringLiteral("'&Title' field"), this);
  title_label->setBuddy(title_mode_);
  rows->addWidget(title_label, 1, 0);
  rows->addWidget(title_mode_, 1, 1);
  rows->addWidget(title_text_, 1, 2);
  rows->setColumnStretch(2, 1);
  layout->addLayout(rows);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
  save->setObjectName("save");
  save->setDefault(true);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
      ->setObjectName("cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

CddbFilterSettings CCddbFilterDlg::settings() const {
  CddbFilterSettings s;
  s.artist = artist_text_->text().toStdString();
  s.artist_mode = ModeOf(artist_mode_);
  s.title = title_text_->text().toStdString();
  s.title_mode = ModeOf(title_mode_);
  return s;
}

}  // namespace tuneport
