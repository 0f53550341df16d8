#include "tunelib/kit/links/about_box.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "tunelib/kit/controls/bkgnd_controls.h"
#include "tunelib/kit/links/hyper_link.h"
#include "tunelib/kit/pictures/picture_library.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"
#include "tunelib/kit/version/file_version_info.h"

namespace {

constexpr int kIconSide = 64;

// The running program's version, or this library's when the program has
// no version block of its own (both carry the project's one version).
QString VersionText() {
  CFileVersionInfo program(QCoreApplication::applicationFilePath().toStdString());
  std::string version = program.GetFormattedProductVersion();
  if (version.empty()) {
    CFileVersionInfo library(CFileVersionInfo::ModulePathOf(reinterpret_cast<const void*>(&CreateAboutBox)));
    version = library.GetFormattedProductVersion();
  }
  return QString::fromStdString(version);
}

// The program's icon; without one, the disc of the start-up logo with its
// mask, when the picture library is there.
QPixmap ProgramIcon() {
  QIcon icon = QApplication::windowIcon();
  if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon.pixmap(kIconSide, kIconSide);
  CPictureLibrary library;
  QImage logo = library.DecodeResource(CPictureLibrary::kLogo);
  QImage mask = library.DecodeResource(CPictureLibrary::kLogoMask);
  if (logo.isNull() || mask.size() != logo.size() || logo.height() < 10) return {};
  const QRect disc(0, 0, logo.height(), logo.height());
  QImage picture = logo.copy(disc).convertToFormat(QImage::Format_ARGB32);
  picture.setAlphaChannel(mask.copy(disc).convertToFormat(QImage::Format_Grayscale8));
  return QPixmap::fromImage(picture.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

CHyperLink* Link(const QString& text, const char* address, QWidget* parent) {
  auto* link = new CHyperLink(text, QString::fromLatin1(address), parent);
  link->ModifyFlags(0, CHyperLink::kHover);
  return link;
}

}  // namespace

CBkgndDialog* CreateAboutBox(QWidget* parent) {
  auto* box = new CBkgndDialog(parent);
  box->setWindowTitle(QStringLiteral("About Tunebay"));
  box->setObjectName(QStringLiteral("AboutBox"));

  auto* icon = new QLabel(box);
  icon->setPixmap(ProgramIcon());
  icon->setFixedSize(kIconSide, kIconSide);
  icon->setAlignment(Qt::AlignCenter);

  auto* name = new CBkgndStatic(QStringLiteral("Tunebay Version %1").arg(VersionText()), box);
  QFont bold = name->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  name->setFont(bold);
  auto* line = new CBkgndStatic(QStringLiteral("CD player and disc catalogue\nCopyright \u00a9 Vantrel"), box);
  QString email = QString::fromLatin1(about_links::kEmail);
  auto* mail = Link(email.mid(email.indexOf(u':') + 1), about_links::kEmail, box);

  auto* text = new QVBoxLayout;
  text->addWidget(name);
  text->addWidget(line);
  text->addSpacing(4);
  text->addWidget(mail, 0, Qt::AlignLeft);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(8);
  top->addLayout(text, 1);

  auto* group = new CBkgndGroupBox(QStringLiteral("Links"), box);
  auto* links = new QVBoxLayout(group);
  links->addWidget(Link(QStringLiteral("Tunebay home page"), about_links::kHomePage, group), 0, Qt::AlignLeft);
  links->addWidget(Link(QStringLiteral("CDDB Project home page"), about_links::kCddbPage, group), 0, Qt::AlignLeft);
  links->addWidget(Link(QStringLiteral("International Lyrics Server home page"), about_links::kLyricsPage, group), 0,
                   Qt::AlignLeft);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);

  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(14, 16, 14, 12);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addWidget(group);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  return box;
}

void ShowAboutBox(QWidget* parent) {
  CBkgndDialog* box = CreateAboutBox(parent);
  box->exec();
  delete box;
}
