#include "rekkaapp/app/paint_profile.h"

#include <time.h>
#include <unistd.h>

#include <QDateTime>
#include <QEvent>
#include <QTextBrowser>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/debug/debug_output.h"
#include "rekkaapp/app/counted.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/frame/band_container.h"
#include "rekkaapp/frame/main_frame.h"
#include "rekkaapp/tree/content_tree.h"
#include "rekkaapp/view/content_view.h"

namespace rekkaapp {

qint64 ProcessAgeMs() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command name (which may hold spaces) start at ')'.
  size_t end = text.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const qint64 started_ms = std::stoll(field) * 1000 / sysconf(_SC_CLK_TCK);
  return qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000 - started_ms;
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

PaintProfile::PaintProfile(CMainFrame* frame)
    : QObject(frame), frame_(frame), view_(frame->view()) {
  CContentView* view = frame->view();
  connect(view, &CInfoView::navigateStarted, this, [this, view](const QString& address) {
    page_asked_ = address;
    clock_.restart();
    view->GetBrowser()->viewport()->installEventFilter(this);
    // Back and forward start no fetch: their clock starts with the key.
    view->GetBrowser()->installEventFilter(this);
  });
  connect(view, &CInfoView::navigateComplete, this, [this, view](const QString& address) {
    page_pending_ = address;
    view->GetBrowser()->viewport()->installEventFilter(this);
  });
  connect(view, &CInfoView::pageCompleted, this, [this](const QString& address) {
    page_pending_ = address + QStringLiteral(", whole");
  });
}

void PaintProfile::WatchOutsideChanges(CBrowserDoc* doc) {
  connect(doc, &CBrowserDoc::changedOutside, this, [this] {
    outside_tree_pending_ = frame_->tree() != nullptr;
    outside_page_asked_ = true;
    frame_->view()->GetBrowser()->viewport()->installEventFilter(this);
  });
  connect(frame_->view(), &CInfoView::navigateComplete, this, [this] {
    if (!std::exchange(outside_page_asked_, false)) return;
    outside_page_pending_ = true;
    page_pending_.clear();  // no page asked for by the user
  });
}

void PaintProfile::NoteOutsideChangeShown(QObject* painted) {
  const bool tree = painted == tree_viewport_;
  bool* pending = tree ? &outside_tree_pending_
                  : painted == frame_->view()->GetBrowser()->viewport() ? &outside_page_pending_
                                                                        : nullptr;
  if (!pending || !std::exchange(*pending, false)) return;
  // The other program's clock is the wall clock: the time is given as one.
  vantrel::debug::Printf("PROFILE: outside change shown in the %s at %lld ms of the epoch\n",
                         tree ? "tree" : "page",
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
}

void PaintProfile::WatchTree() {
  CContentTree* tree = frame_->tree();
  if (!tree || tree_viewport_ == tree->viewport()) return;
  tree_viewport_ = tree->viewport();
  tree_ = tree;
  tree_viewport_->installEventFilter(this);
  tree->installEventFilter(this);
  connect(tree, &QTreeView::expanded, this, [this, tree](const QModelIndex& index) {
    const int children = tree->model()->rowCount(index);
    tree_pending_ = QStringLiteral("expanded \"%1\", %2")
                        .arg(index.data().toString(), Counted(children, "child", "children"));
  });
}

bool PaintProfile::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (tree_ && watched == tree_) {
    if (type == QEvent::KeyPress) clock_.restart();
    return false;
  }
  if (type == QEvent::Paint) NoteOutsideChangeShown(watched);
  if (watched == tree_viewport_) {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) clock_.restart();
    if (type == QEvent::Paint && !tree_pending_.isEmpty()) {
      vantrel::debug::Printf("PROFILE: %lld ms (%s)\n", static_cast<long long>(clock_.elapsed()),
                             tree_pending_.toUtf8().constData());
      tree_pending_.clear();
    }
    return false;
  }
  if (type == QEvent::KeyPress && view_ && watched == view_->GetBrowser()) {
    clock_.restart();
    return false;
  }
  if (type == QEvent::Paint && !page_pending_.isEmpty()) {
    if (first_page_) {
      vantrel::debug::Printf("PROFILE: %lld ms (start to first painted page %s)\n",
                             static_cast<long long>(ProcessAgeMs()),
                             page_pending_.toUtf8().constData());
      first_page_ = false;
    } else {
      vantrel::debug::Printf("PROFILE: %lld ms (page %s painted)\n",
                             static_cast<long long>(clock_.elapsed()),
                             page_pending_.toUtf8().constData());
    }
    vantrel::debug::Printf("PROFILE: resident %ld kB\n", ResidentKilobytes());
    page_pending_.clear();
  }
  return false;
}

}  // namespace rekkaapp
