// CPluginChoiceDlg: the list of plug-ins that can import (or export),
// sorted by name; OK ("I&mport" or "E&xport") is enabled while one is
// selected, a double click acts as OK. With no plug-in for the mode the
// dialog says so and exec() returns Rejected without showing itself.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "rekkaapp/plugins/plugin_list.h"

class QListWidget;
class QPushButton;

class CPluginChoiceDlg : public QDialog {
  Q_OBJECT

 public:
  CPluginChoiceDlg(rekkaapp::PluginMode mode, QWidget* parent = nullptr);

  int exec() override;
  // After OK: the chosen plug-in (its own reference).
  const std::optional<rekkaapp::PluginEntry>& choice() const { return choice_; }
  QListWidget* list() const { return list_; }
  QPushButton* ok_button() const { return ok_; }

  void accept() override;

 private:
  rekkaapp::PluginMode mode_;
  std::vector<rekkaapp::PluginEntry> entries_;
  std::optional<rekkaapp::PluginEntry> choice_;
  QListWidget* list_;
  QPushButton* ok_;
};
