// CBrowserApp: the browser's start-up and life. In order: one instance
// (a second start hands its catalogue, disc or page over and ends; the
// running browser shows it once its window is up), the command line
// (catalogue path, /nodefault, /entry:), the default catalogue, opening or
// creating the catalogue, the main window with its remembered layout, and
// the content band when it was shown at the last close.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rekkaapp/app/browser_instance.h"
#include "rekkaapp/app/command_line.h"

namespace rekkaapp {

class CBrowserDoc;
class CMainFrame;
class PaintProfile;

class CBrowserApp : public QObject {
  Q_OBJECT

 public:
  CBrowserApp();
  ~CBrowserApp() override;

  // False: the program ends (exit_code tells how).
  bool InitInstance(const std::vector<std::string>& args);
  int exit_code() const { return exit_code_; }

  CBrowserDoc* doc() const { return doc_.get(); }
  CMainFrame* frame() const { return frame_.get(); }
  uint32_t entry() const { return entry_; }
  const BrowserInstance& instance() const { return instance_; }

 private:
  enum class Start { kFirst, kHandedOver, kFailed };
  Start ClaimOrHandOver(const BrowserCommandLine& line);
  bool OpenCatalogue(const std::string& path, bool create);
  QString TakeFirstPage();
  void Request(const HandOverRequest& request);
  void ShowPageOf(const QString& page);
  void ShowCatalogue(const QString& file, uint32_t entry);
  void BringForward();

  BrowserInstance instance_;
  std::unique_ptr<CBrowserDoc> doc_;
  std::unique_ptr<CMainFrame> frame_;
  QPointer<PaintProfile> profile_;  // a child of the frame
  uint32_t entry_ = 0;
  QString first_page_;
  int exit_code_ = 0;
};

}  // namespace rekkaapp
