// A private HOME for tests that change the desktop's files: the XDG folders
// and the registry live in a temporary folder and vanish with it.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#include "platform/registry/registry.h"

// The variables are process-wide and outlive the object, so the home built last is the one the
// code under test sees. A test that makes a second one works in that from then on.
class PrivateHome {
 public:
  PrivateHome() {
    const QByteArray root = dir_.path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_DATA_DIRS", root + "/system");
    qputenv("XDG_CONFIG_DIRS", root + "/etc-xdg");
    qputenv("VANTREL_CONFIG_DIR", root + "/registry");
    // Tests that place a link straight into .config need the folder to exist; Write() makes its
    // own.
    QDir(dir_.path()).mkpath(".config");
  }

  QString Path(const QString& relative) const { return dir_.filePath(relative); }

  // A failed ASSERT here returns from this helper alone; the calling test runs on, marked as
  // failed.
  void Write(const QString& relative, const QByteArray& text) const {
    QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
    QFile file(Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // A file that can't be opened reads the same as an empty one.
  QByteArray Read(const QString& relative) const {
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The marker keeps an absent value apart from one that is present but empty, a difference
  // several tests rely on.
  static std::string Registry(vantrel::registry::Hive hive, const char* key, const char* name = "") {
    std::string value;
    return vantrel::registry::GetString(hive, key, name, &value) == S_OK ? value : "<missing>";
  }

 private:
  QTemporaryDir dir_;
};
