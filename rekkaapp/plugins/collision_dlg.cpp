#include "rekkaapp/plugins/collision_dlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CCollisionDlg::CCollisionDlg(const QString& message, QWidget* parent) : QDialog(parent) {
  setObjectName("collisionDlg");
  setWindowTitle("Collision");
  auto* layout = new QVBoxLayout(this);
  message_ = new QLabel(message, this);
  message_->setObjectName("message");
  message_->setTextFormat(Qt::PlainText);
  apply_ = new QCheckBox("A&pply to all items", this);
  apply_->setObjectName("applyToAll");
  auto* buttons = new QHBoxLayout;
  auto add = [&](const char* name, const QString& text, int choice) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, [this, choice] { done(choice); });
    buttons->addWidget(button);
    return button;
  };
  add("update", "&Update", kUpdate)->setDefault(true);
  add("skip", "&Skip", kSkip);
  add("abort", "&Abort", kAbort);
  layout->addWidget(message_);
  layout->addWidget(apply_);
  layout->addLayout(buttons);
}

// Leaving the question without a button must never overwrite the record.
void CCollisionDlg::reject() { done(kAbort); }

bool CCollisionDlg::apply_to_all() const { return apply_->isChecked(); }

QString CCollisionDlg::MessageFor(uint32_t disc, const QString& artist, const QString& title) {
  return QString("Record %1 already exists.\nTags:\nBand - \"%2\"\nAlbum - \"%3\"")
      .arg(disc, 8, 16, QChar('0'))
      .arg(artist, title);
}
