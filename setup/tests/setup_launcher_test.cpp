// The setup launcher against real files: setup.ini in a scratch folder,
// scripts run by the real sh and packages handed to a stand-in installer
// found on PATH, which records its arguments.
#include "setup/setup_launcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "setup/setup_ini.h"

namespace setup {
namespace {

struct RecordingPrompts : SetupPrompts {
  bool answer_yes = true;
  QStringList asked, errors;  // "caption|text"
  bool AskYesNo(const QString& caption, const QString& question) override {
    asked << caption + u'|' + question;
    return answer_yes;
  }
  void ShowError(const QString& caption, const QString& text) override { errors << caption + u'|' + text; }
};

class SetupFolder {
 public:
  SetupFolder() {
    QDir(dir_.path()).mkpath("bin");
    saved_path_ = qgetenv("PATH");
    qputenv("PATH", (dir_.filePath("bin") + ":/usr/bin:/bin").toLocal8Bit());
    // The stand-in package installer: records its arguments and its folder.
    Write("bin/gdebi-gtk", "#!/bin/sh\n{ pwd; for a; do echo \"$a\"; done; } > \"$(dirname \"$0\")/../installer.log\"\n");
    QFile::setPermissions(dir_.filePath("bin/gdebi-gtk"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Write("tunebay_3.0.deb", "!<arch>\n");
    Write("install.sh", "{ pwd; echo \"$0\"; } > installer.log\n");
  }
  ~SetupFolder() { qputenv("PATH", saved_path_); }

  void Write(const QString& name, const QByteArray& text) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QString Program() const { return dir_.filePath("setup"); }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // What the installer or script wrote, waiting a little as it runs detached.
  QStringList Log() const {
    QElapsedTimer clock;
    clock.start();
    QFile file(dir_.filePath("installer.log"));
    while (!file.exists() && clock.elapsed() < 5000) QThread::msleep(10);
    QThread::msleep(50);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

 private:
  QTemporaryDir dir_;
  QByteArray saved_path_;
};

TEST(SetupLauncher, RefusesAnIniItCannotUse) {
  const QByteArray long_script = "[Setup]\nProduct=Tunebay\nScript=" + QByteArray(64, 'a') + ".sh\n";
  const struct {
    const char* name;
    QByteArray ini;  // empty: no setup.ini at all
  } cases[] = {
      {"missing", {}},
      {"no product", "[Setup]\nScript=install.sh\n"},
      {"no script", "[Setup]\nProduct=Tunebay\n"},
      {"other section", "[Other]\nProduct=Tunebay\nScript=install.sh\n"},
      {"script too long to read", long_script},
      {"script outside the folder", "[Setup]\nProduct=Tunebay\nScript=../install.sh\n"},
      {"absolute script", "[Setup]\nProduct=Tunebay\nScript=/bin/true.sh\n"},
  };
  for (const auto& c : cases) {
    SetupFolder folder;
    if (!c.ini.isEmpty()) folder.Write("setup.ini", c.ini);
    RecordingPrompts prompts;
    EXPECT_EQ(RunSetup(folder.Program(), &prompts), 1) << c.name;
    EXPECT_EQ(prompts.errors, QStringList{"Setup|Unable to open: setup.ini\nSetup will exit"}) << c.name;
    EXPECT_TRUE(prompts.asked.isEmpty()) << c.name;
  }
}

TEST(SetupLauncher, ScriptsWithoutAnInstallVerbGiveTheSecondMessage) {
  for (const char* script : {"setup.exe", "missing.sh", "tunebay_3.0.deb"}) {
    SetupFolder folder;
    folder.Write("setup.exe", "MZ");
    folder.Write("setup.ini", QByteArray("[Setup]\nProduct=Tunebay\nVersion=3.0\nScript=") + script + "\n");
    if (QByteArray(script).endsWith(".deb")) {
      QFile::remove(folder.Path("bin/gdebi-gtk"));
      qputenv("PATH", folder.Path("bin").toLocal8Bit());  // no installer at all
    }
    RecordingPrompts prompts;
    EXPECT_EQ(RunSetup(folder.Program(), &prompts), 1) << script;
    EXPECT_EQ(prompts.errors, QStringList{"Tunebay 3.0 Setup|Unable to run setup script.\nSetup will exit"}) << script;
  }
}

TEST(SetupLauncher, NoStartsNothing) {
  SetupFolder folder;
  folder.Write("setup.ini", "[Setup]\nProduct=Tunebay\nScript=install.sh\n");
  RecordingPrompts prompts;
  prompts.answer_yes = false;
  EXPECT_EQ(RunSetup(folder.Program(), &prompts), 0);
  // Without a version the question says 1.0.
  EXPECT_EQ(prompts.asked, QStringList{"Tunebay 1.0 Setup|This will install Tunebay 1.0.\nDo you wish to continue?"});
  QThread::msleep(200);
  EXPECT_FALSE(QFile::exists(folder.Path("installer.log")));
}

TEST(SetupLauncher, HandsAPackageToTheInstallerAndRunsAShellScriptWithSh) {
  SetupFolder deb;
  deb.Write("setup.ini", "[Setup]\r\nProduct = Tunebay and Rekka\r\nVersion=3.0\r\nScript=tunebay_3.0.deb\r\n");
  RecordingPrompts prompts;
  EXPECT_EQ(RunSetup(deb.Program(), &prompts), 0);
  EXPECT_TRUE(prompts.errors.isEmpty());
  EXPECT_EQ(deb.Log(), (QStringList{QDir(deb.Path(".")).canonicalPath(), deb.Path("tunebay_3.0.deb")}));

  // Saved by an editor that starts UTF-8 with a byte-order mark.
  SetupFolder sh;
  sh.Write("setup.ini", "\xEF\xBB\xBF[Setup]\nProduct=Tunebay\nScript=install.sh\n");
  EXPECT_EQ(RunSetup(sh.Program(), &prompts), 0);
  EXPECT_EQ(sh.Log(), (QStringList{QDir(sh.Path(".")).canonicalPath(), sh.Path("install.sh")}));
}

TEST(SetupIni, OverlongValuesAreCutToWhatIsRead) {
  QTemporaryDir dir;
  QFile file(dir.filePath("setup.ini"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Setup]\nProduct=" + QByteArray(5000, 'p') + "\nVersion=" + QByteArray(100, '9') + "\nScript=a.sh\n");
  file.close();
  const SetupIni ini = ReadSetupIni(file.fileName());
  EXPECT_EQ(ini.product.size(), kProductChars);
  EXPECT_EQ(ini.version.size(), kVersionChars);
  EXPECT_EQ(ini.script, "a.sh");
}

}  // namespace
}  // namespace setup

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
