// setup: starts the installation script named in "setup.ini" beside it.
#include <QApplication>
#include <QMessageBox>

#include "setup/setup_launcher.h"

namespace {

class MessageBoxPrompts : public setup::SetupPrompts {
 public:
  bool AskYesNo(const QString& caption, const QString& question) override {
    return QMessageBox::question(nullptr, caption, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  void ShowError(const QString& caption, const QString& text) override {
    QMessageBox::critical(nullptr, caption, text, QMessageBox::Ok);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  MessageBoxPrompts prompts;
  return setup::RunSetup(QApplication::applicationFilePath(), &prompts);
}
