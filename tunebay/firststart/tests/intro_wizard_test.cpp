// The introduction wizard page by page on Qt's offscreen platform, against a
// real catalogue, the real import plug-in and the desktop's files in a
// private HOME.
#include "tunebay/firststart/intro_wizard.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"
#include "tests/private_home.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/firststart/email_check.h"
#include "tunebay/firststart/intro_page.h"
#include "tunebay/registry_settings.h"
#include "tunebay/tests/message_capture.h"
#include "tunelib/kit/shell/component_servers.h"
#include "tunelib/kit/shell/key_file.h"
#include "tunelib/kit/shell/shell_integration.h"

namespace tunebay {
namespace {

using Page = CIntroWizard::PageId;

const QByteArray kVersion20Ini =
    "[1502FB03]\nArtist=Vantrel Ensemble\nTitle=Night Drive\nTrackCount=3\n"
    "[General]\nVolume=12\n";

class IntroWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterComponentServersIfNeeded(ComponentServerFolders()), 0);
    wizard_ = std::make_unique<CIntroWizard>(&catalogue_, StartedWith());
    wizard_->show();
  }
  // The catalogue named on the player's command line (/db:).
  virtual QString StartedWith() const { return {}; }

  template <typename T>
  T* Find(const char* name) const {
    T* widget = wizard_->currentPage()->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Next, answering the message boxes it raises with the buttons given, in
  // order; the texts they showed are collected in boxes_.
  void Next(std::vector<QMessageBox::StandardButton> answers = {}) {
    for (size_t i = 0; i < answers.size(); ++i) {
      QTimer::singleShot(10 * static_cast<int>(i + 1), [this, answers, i] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "message box " << i << " did not come";
        boxes_ << box->text();
        box->button(answers[i])->click();
      });
    }
    wizard_->next();
    QApplication::processEvents();
  }
  void GoTo(Page page) {
    while (wizard_->currentId() < page) Next();
  }
  void EnterLocation(const QString& path) {
    ASSERT_EQ(wizard_->currentId(), Page::kLocation);
    Find<QLineEdit>("location")->setText(path);
    Next();
  }

  PrivateHome home_;
  CatalogueAccess catalogue_{{}, home_.Path("program/").toStdString()};
  std::unique_ptr<CIntroWizard> wizard_;
  QStringList boxes_;
};

TEST_F(IntroWizardTest, EachPageStoresItsResults) {
  home_.Write("old/tunebay.ini", kVersion20Ini);
  EXPECT_TRUE(wizard_->button(QWizard::NextButton)->isVisible());
  EXPECT_FALSE(wizard_->button(QWizard::BackButton)->isVisible());
  EXPECT_EQ(wizard_->windowTitle(), "Welcome to Tunebay");
  Next();

  // Database location: stored in the registry, created and opened.
  const QString location = home_.Path("music/my.rkc");
  EnterLocation(location);
  ASSERT_EQ(wizard_->currentId(), Page::kImport);
  EXPECT_EQ(DefaultCataloguePath(), location.toStdString());
  EXPECT_TRUE(catalogue_.is_open());
  EXPECT_TRUE(QFile::exists(location));

  // Import of a version 2.0 file, settings sections included; a disc the
  // catalogue holds already is replaced without a question.
  {
    vantrel::com::Ref<ICatalogueRecord> stale;
    ASSERT_EQ(catalogue_.database()->CreateRecord(kRecordKindDisc, 0x1502fb03, stale.Put()), S_OK);
    VARIANT artist = vantrel::com::MakeUtf8Variant("Stale");
    stale->PutField(u"Artist", &artist);
    VariantClear(&artist);
    ASSERT_EQ(stale->Save(), S_OK);
  }
  EXPECT_FALSE(Find<QLineEdit>("path")->isVisible());
  Find<QCheckBox>("importBox")->setChecked(true);
  EXPECT_TRUE(Find<QLineEdit>("path")->isVisible());
  Find<QLineEdit>("path")->setText(home_.Path("old/tunebay.ini"));
  Next();
  ASSERT_EQ(wizard_->currentId(), Page::kConnection);
  EXPECT_EQ(catalogue_.GetDiscString(0x1502fb03, "Artist", ""), "Vantrel Ensemble");
  EXPECT_EQ(catalogue_.GetDiscInt(0x1502fb03, "TrackCount", 0), 3);
  EXPECT_EQ(catalogue_.GetInt("General", "Volume", 0), 12);

  // Connection through a proxy: HTTP.
  EXPECT_TRUE(Find<QRadioButton>("direct")->isChecked());
  Find<QRadioButton>("proxy")->setChecked(true);
  Next();
  EXPECT_EQ(catalogue_.GetInt("Internet", "Protocol", -1), 1);

  // E-mail: port 25 whatever was stored.
  catalogue_.SetInt("Mail", "ServerPort", 119);
  Find<QLineEdit>("server")->setText("smtp.example.org");
  Find<QLineEdit>("address")->setText(" me@example.org ");
  Next();
  ASSERT_EQ(wizard_->currentId(), Page::kShell);
  EXPECT_TRUE(boxes_.isEmpty());
  EXPECT_EQ(catalogue_.GetInt("Mail", "ServerPort", 0), 25);
  EXPECT_EQ(catalogue_.GetString("Mail", "MailServer", ""), "smtp.example.org");
  EXPECT_EQ(catalogue_.GetString("Mail", "EmailAddress", ""), "me@example.org");

  // Shell integration: both boxes start set.
  EXPECT_TRUE(Find<QCheckBox>("autoStart")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("defaultPlayer")->isChecked());
  Next();
  EXPECT_TRUE(IsDefaultCdPlayer());
  EXPECT_TRUE(IsAutoStartEnabled());

  ASSERT_EQ(wizard_->currentId(), Page::kWelcome);
  EXPECT_TRUE(wizard_->button(QWizard::FinishButton)->isVisible());
  EXPECT_TRUE(wizard_->button(QWizard::BackButton)->isVisible());
  wizard_->button(QWizard::FinishButton)->click();
  EXPECT_EQ(wizard_->result(), QDialog::Accepted);
}

TEST_F(IntroWizardTest, BackToTheLocationGivesUpTheCatalogueAndTheImportPageResets) {
  Next();
  EnterLocation(home_.Path("first.rkc"));
  ASSERT_TRUE(catalogue_.is_open());
  Find<QCheckBox>("importBox")->setChecked(true);
  wizard_->back();
  EXPECT_FALSE(catalogue_.is_open());
  EnterLocation(home_.Path("second.rkc"));
  EXPECT_EQ(catalogue_.path(), home_.Path("second.rkc").toStdString());
  EXPECT_FALSE(Find<QCheckBox>("importBox")->isChecked());
  EXPECT_FALSE(Find<QLineEdit>("path")->isVisible());

  // An unusable location keeps the page, says why on it, and is not
  // registered (the player's message would claim the program ends).
  wizard_->back();
  testing::MessageCapture messages;
  home_.Write("afile", "x");
  EnterLocation(home_.Path("afile/inside.rkc"));
  EXPECT_EQ(wizard_->currentId(), Page::kLocation);
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(Find<QLabel>("problem")->text(),
            "Could not open or create the database " + home_.Path("afile/inside.rkc") +
                ".\nThe file may be damaged or in use by another program, or its folder cannot be written. Please "
                "choose another location.");
  EXPECT_EQ(DefaultCataloguePath(), home_.Path("second.rkc").toStdString());
}

TEST_F(IntroWizardTest, AFailedImportStaysWithTheControlsEnabled) {
  // Without the plug-in's class the import cannot start.
  ASSERT_EQ(vantrel::registry::DeleteKey(vantrel::registry::Hive::ClassesRoot,
                                         "CLSID\\{F6494354-521D-11D3-8BDD-0080ADB8683C}"),
            S_OK);
  Next();
  EnterLocation(home_.Path("c.rkc"));
  Find<QCheckBox>("importBox")->setChecked(true);
  testing::MessageCapture messages;
  Next();
  EXPECT_EQ(wizard_->currentId(), Page::kImport);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot load import module."});
  EXPECT_TRUE(Find<QCheckBox>("importBox")->isEnabled());
  EXPECT_TRUE(Find<QLineEdit>("path")->isEnabled());
  EXPECT_FALSE(Find<QProgressBar>("progress")->isVisible());
  // Clearing the box goes on without import.
  Find<QCheckBox>("importBox")->setChecked(false);
  Next();
  EXPECT_EQ(wizard_->currentId(), Page::kConnection);
}

TEST_F(IntroWizardTest, EmailPageAsksOnceAboutBlanksAndImplausibleAddresses) {
  using B = QMessageBox::StandardButton;
  const QString kNoServer =
      "Without a mail (SMTP) server you will not be able to send entries to the Internet CD database.";
  const QString kNoAddress = "Without an e-mail address you may not be allowed to use the Internet CD database.";
  const QString kAsk = "\n\nDo you want to continue?";
  const struct {
    const char* server;
    const char* address;
    std::vector<B> answers;
    QStringList asked;
    bool moves_on;
  } cases[] = {
      {"", "me@example.org", {B::Cancel}, {kNoServer + kAsk}, false},
      {"", "me@example.org", {B::Ok}, {kNoServer + kAsk}, true},
      {"smtp", "", {B::Cancel}, {kNoAddress + kAsk}, false},
      {"smtp", "nobody", {B::Ok},
       {"\"nobody\" does not look like an e-mail address. You may not be allowed to use the Internet CD database." +
        kAsk},
       true},
      {"smtp", "me @example.org", {B::Cancel},
       {"\"me @example.org\" does not look like an e-mail address. You may not be allowed to use the Internet CD "
        "database." + kAsk},
       false},
      {"smtp", "me@localhost", {B::Ok},
       {"\"me@localhost\" does not look like an e-mail address. You may not be allowed to use the Internet CD "
        "database." + kAsk},
       true},
      // Both blank: one question, not one a field.
      {"", "", {B::Ok}, {kNoServer + "\n" + kNoAddress + kAsk}, true},
      {"", "me@example.org\nRCPT TO:x", {B::Ok},
       {"The e-mail address may not contain line breaks or control characters."}, false},
  };
  Next();
  EnterLocation(home_.Path("c.rkc"));
  GoTo(Page::kEmail);
  for (const auto& c : cases) {
    catalogue_.SetString("Mail", "EmailAddress", "untouched");
    boxes_.clear();
    Find<QLineEdit>("server")->setText(c.server);
    Find<QLineEdit>("address")->setText(c.address);
    Next(c.answers);
    EXPECT_EQ(boxes_, c.asked) << c.address;
    EXPECT_EQ(wizard_->currentId(), c.moves_on ? Page::kShell : Page::kEmail) << c.address;
    EXPECT_EQ(catalogue_.GetString("Mail", "EmailAddress", ""), c.moves_on ? std::string(c.address) : "untouched")
        << c.address;
    if (wizard_->currentId() == Page::kShell) wizard_->back();
  }
}

TEST_F(IntroWizardTest, ClearShellBoxesKeepAnEarlierRegistrationAndRemoveTheStartEntry) {
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  ASSERT_EQ(EnableAutoStart(true), 0);
  Next();
  EnterLocation(home_.Path("c.rkc"));
  GoTo(Page::kEmail);
  Find<QLineEdit>("server")->setText("smtp.example.org");
  Find<QLineEdit>("address")->setText("me@example.org");
  Next();
  Find<QCheckBox>("autoStart")->setChecked(false);
  Find<QCheckBox>("defaultPlayer")->setChecked(false);
  Next();
  EXPECT_EQ(wizard_->currentId(), Page::kWelcome);
  EXPECT_TRUE(IsDefaultCdPlayer());
  EXPECT_FALSE(IsAutoStartEnabled());
}

TEST_F(IntroWizardTest, AMissingOrEmptyVersion20FileIsNotReportedAsImported) {
  home_.Write("old/empty.ini", "");
  Next();
  EnterLocation(home_.Path("c.rkc"));
  Find<QCheckBox>("importBox")->setChecked(true);
  auto* problem = Find<QLabel>("problem");
  ASSERT_NE(problem, nullptr);
  EXPECT_FALSE(problem->isVisible());
  for (const QString& file : {home_.Path("old/missing.ini"), home_.Path("old/empty.ini")}) {
    testing::MessageCapture messages;
    Find<QLineEdit>("path")->setText(file);
    Next();
    EXPECT_EQ(wizard_->currentId(), Page::kImport) << file.toStdString();
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), "Nothing was imported: " + file +
                                   " is missing or holds no version 2.0 database.\nCorrect the location, or clear "
                                   "the box to go on without an import.");
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_TRUE(Find<QLineEdit>("path")->isEnabled());
  }
  // Clearing the box goes on; the message goes with the page.
  Find<QCheckBox>("importBox")->setChecked(false);
  Next();
  EXPECT_EQ(wizard_->currentId(), Page::kConnection);
  wizard_->back();
  EXPECT_FALSE(Find<QLabel>("problem")->isVisible());
}

TEST_F(IntroWizardTest, AnEmptyLocationIsRefusedWithAMessage) {
  Next();
  auto* problem = Find<QLabel>("problem");
  ASSERT_NE(problem, nullptr);
  EXPECT_FALSE(problem->isVisible());
  EnterLocation("   ");
  EXPECT_EQ(wizard_->currentId(), Page::kLocation);
  EXPECT_TRUE(problem->isVisible());
  EXPECT_EQ(problem->text(), "Please enter the file name of the database.");
  EXPECT_FALSE(catalogue_.is_open());
  // Typing takes the message away.
  Find<QLineEdit>("location")->setText(home_.Path("c"));
  EXPECT_FALSE(problem->isVisible());
  EnterLocation(home_.Path("c.rkc"));
  EXPECT_EQ(wizard_->currentId(), Page::kImport);
  wizard_->back();
  EXPECT_FALSE(Find<QLabel>("problem")->isVisible());
}

// Started with /db: the wizard offers that catalogue, writes its answers into
// it and names it in the entry that starts the player at log-on.
class IntroWizardWithCatalogueTest : public IntroWizardTest {
 protected:
  QString StartedWith() const override { return home_.Path("music/Ann's \"best\" discs.rkc"); }
};

TEST_F(IntroWizardWithCatalogueTest, OffersWritesAndStartsTheCatalogueGiven) {
  const QString given = StartedWith();
  Next();
  EXPECT_EQ(Find<QLineEdit>("location")->text(), given);
  Next();
  ASSERT_EQ(wizard_->currentId(), Page::kImport);
  EXPECT_EQ(catalogue_.path(), given.toStdString());
  EXPECT_EQ(DefaultCataloguePath(), given.toStdString());
  GoTo(Page::kConnection);
  Find<QRadioButton>("proxy")->setChecked(true);
  Next();
  Find<QLineEdit>("server")->setText("smtp.example.org");
  Find<QLineEdit>("address")->setText("ann@example.org");
  Next();
  ASSERT_EQ(wizard_->currentId(), Page::kShell);
  Next();
  ASSERT_EQ(wizard_->currentId(), Page::kWelcome);
  catalogue_.Close();

  CatalogueAccess reopened{{}, home_.Path("elsewhere/").toStdString()};
  ASSERT_TRUE(reopened.Open(given.toStdString(), kOpenSilent));
  EXPECT_EQ(reopened.GetString("Mail", "EmailAddress", ""), "ann@example.org");
  EXPECT_EQ(reopened.GetInt("Internet", "Protocol", -1), 1);
  reopened.Close();

  // The Exec line quotes the argument as the desktop entry rules say: in
  // double quotes, with " ` $ and \ escaped by a backslash.
  CKeyFile entry;
  ASSERT_EQ(entry.Read(home_.Path(".config/autostart/tunebay.desktop")), CKeyFile::Load::kRead);
  const QString exec = entry.Value("Desktop Entry", "Exec");
  const QString expected_tail = " /nologo \"/db:" + home_.Path("music/Ann's \\\"best\\\" discs.rkc") + "\"";
  EXPECT_TRUE(exec.endsWith(expected_tail)) << exec.toStdString();
}

TEST(EmailCheck, SortsAddresses) {
  const struct {
    const char* address;
    EmailForm form;
  } cases[] = {
      {"me@example.org", EmailForm::kPlausible}, {"a.b+c@mail.example.co.uk", EmailForm::kPlausible},
      {"", EmailForm::kImplausible},            {"example.org", EmailForm::kImplausible},
      {"@example.org", EmailForm::kImplausible}, {"me@", EmailForm::kImplausible},
      {"me@example", EmailForm::kImplausible},   {"me@@example.org", EmailForm::kImplausible},
      {"me@example..org", EmailForm::kImplausible}, {"m e@example.org", EmailForm::kImplausible},
      {"me@example.org.", EmailForm::kImplausible}, {"me@exa\tmple.org", EmailForm::kUnusable},
      {"me@example.org\r\n", EmailForm::kUnusable},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckEmailAddress(c.address), c.form) << c.address;
}

}  // namespace
}  // namespace tunebay
