// A scratch desktop for tests that open links: PATH holds only stand-in
// programs that record their argument vectors, and the XDG folders are
// empty ones of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

class StandInDesktop {
 public:
  StandInDesktop() {
    for (const char* sub : {"bin", "config", "data/applications"}) QDir(dir_.path()).mkpath(sub);
    saved_path_ = qgetenv("PATH");
    qputenv("PATH", dir_.filePath("bin").toLocal8Bit());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) qputenv(name, dir_.filePath("config").toLocal8Bit());
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) qputenv(name, dir_.filePath("data").toLocal8Bit());
  }
  ~StandInDesktop() {
    qputenv("PATH", saved_path_);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) qunsetenv(name);
  }

  QString Path(const QString& relative) const { return dir_.filePath(relative); }

  // A program in bin/ that appends its arguments, each ended by a NUL, to
  // record and exits with exit_code.
  QString Recorder(const QString& name, const QString& record, int exit_code) {
    QString path = Path("bin/" + name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done >> '%1'\nexit %2\n")
                   .arg(record)
                   .arg(exit_code)
                   .toLocal8Bit());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  void Write(const QString& relative, const QByteArray& text) {
    QFile file(Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // The recorded arguments; waits a little for programs started detached.
  static QStringList Recorded(const QString& record, bool wait = true) {
    QElapsedTimer clock;
    clock.start();
    while (wait && !QFile::exists(record) && clock.elapsed() < 5000) QThread::msleep(10);
    if (wait) QThread::msleep(50);
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList args = QString::fromUtf8(file.readAll()).split(QChar(0));
    args.removeLast();
    return args;
  }

 private:
  QTemporaryDir dir_;
  QByteArray saved_path_;
};
