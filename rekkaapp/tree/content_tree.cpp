/*
 * Shows the catalogue as a tree and turns keys, clicks and menu choices into commands on the
 * current disc. Rows are fetched lazily by the model, which calls back into Checkpoint during long
 * expansions to report progress and learn whether to stop. Since those calls, the menu and the
 * delete question all let events run, the document's busy gate is held around them. A rebuild
 * invalidates every index, so whatever must survive it, such as open items and the places of
 * deleted discs, is kept as paths of item texts and looked up again afterwards.
 */
#include "rekkaapp/tree/content_tree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

#include "rekkaapp/app/browser_settings.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/tree/delete_question.h"

namespace rekkaapp {

namespace {

// While a long expansion looks at the queue: input is held back, and an
// Escape key press is noted.
class EscapeWatch : public QObject {
 public:
  bool pressed = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) pressed = true;
        return true;
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        return true;
      default:
        return false;
    }
  }
};

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CContentTree::CContentTree(CBrowserDoc* doc, QWidget* parent) : QTreeView(parent), doc_(doc) {
  setHeaderHidden(true);
  // Lets the view measure one row instead of all; it holds only while every row has the same
  // height.
  setUniformRowHeights(true);
  setRootIsDecorated(true);
  setDragEnabled(false);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  // mouseDoubleClickEvent opens and closes items itself; with both active an item would be toggled
  // twice.
  setExpandsOnDoubleClick(false);
  QStyle* s = style();
  // The model picks icons by position, so this order must match its image constants: closed
  // folder, disc, open folder, warning.
  model_.set_images({s->standardIcon(QStyle::SP_DirClosedIcon),
                     s->standardIcon(QStyle::SP_DriveCDIcon),
                     s->standardIcon(QStyle::SP_DirOpenIcon),
                     s->standardIcon(QStyle::SP_MessageBoxWarning)});
  model_.set_show_tooltips(GetProfileInt("Settings", "ShowToolTips", 1) != 0);
  model_.set_checkpoint([this](const QString& progress) { return Checkpoint(progress); });
  model_.set_busy_gate(doc_->busy());
  // setModel creates a new selection model, so the connection to currentChanged has to come after
  // it.
  setModel(&model_);
  connect(&model_, &ContentTreeModel::statusText, this, &CContentTree::statusText);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          &CContentTree::commandsChanged);
}

// Returns true when the expansion should stop. An Escape pressed between two looks is not lost: it
// waits in the queue until the next one.
bool CContentTree::Checkpoint(const QString& progress) {
  // The queue and the status bar are looked at no more than ten times a
  // second, so that a long expansion is not slowed down by its progress.
  qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (now - last_progress_ms_ < 100) return false;
  last_progress_ms_ = now;
  emit statusText(progress);
  EscapeWatch watch;
  qApp->installEventFilter(&watch);
  // Timers and posted events still run here, so code elsewhere can be entered in the middle of an
  // expansion.
  QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  qApp->removeEventFilter(&watch);
  return watch.pressed;
}

void CContentTree::Build() {
  WaitCursor wait;
  setUpdatesEnabled(false);
  // Keeps progress quiet for the first 100 ms, so short work does not flicker in the status bar.
  last_progress_ms_ = QDateTime::currentMSecsSinceEpoch();
  model_.Build(doc_->database());
  setUpdatesEnabled(true);
  // A model reset drops the current item without currentChanged, so the commands are told by hand.
  emit commandsChanged();
}

// A path is listed before the paths below it, and items open inside a closed parent are left out.
// With "By 'Artist'" and its value X open, the result is [By 'Artist'] and [By 'Artist', X].
QList<QStringList> CContentTree::OpenPaths() const {
  QList<QStringList> paths;
  std::function<void(const QModelIndex&, QStringList)> walk = [&](const QModelIndex& parent,
                                                                  QStringList path) {
    for (int row = 0; row < model_.rowCount(parent); ++row) {
      QModelIndex child = model_.index(row, 0, parent);
      if (!isExpanded(child)) continue;
      QStringList here = path;
      here << child.data().toString();
      paths << here;
      walk(child, here);
    }
  };
  walk({}, {});
  return paths;
}

// When a text is missing, the items above it stay open. An empty path gives no item.
QModelIndex CContentTree::OpenPath(const QStringList& path) {
  QModelIndex at;
  for (const QString& text : path) {
    // A view not yet laid out expands without fetching: fetch here.
    if (at.isValid() && model_.canFetchMore(at)) model_.fetchMore(at);
    at = model_.ChildByText(at, text);
    if (!at.isValid()) return {};
    expand(at);
  }
  return at;
}

void CContentTree::Rebuild() {
  QList<QStringList> open = OpenPaths();
  Build();
  for (const QStringList& path : open) OpenPath(path);
}

void CContentTree::CatalogueChanged() {
  const uint64_t digest = ContentTreeModel::LookupDigest(doc_->database());
  // The digest covers only artist, category and label values with their discs. A new title leaves
  // it equal, and then the cheaper retitling is enough and keeps the selection.
  if (digest != model_.built_digest()) {
    Rebuild();
  } else {
    model_.RetitleShownDiscs();
  }
}

bool CContentTree::SelectionIsDisc() const { return model_.IsDisc(currentIndex()); }

uint32_t CContentTree::SelectedDisc() const { return model_.DiscOf(currentIndex()); }

void CContentTree::ViewTopic() {
  if (SelectionIsDisc()) emit showDisc(SelectedDisc());
}

void CContentTree::ShowProperties() {
  if (SelectionIsDisc()) doc_->ShowDiscProperties(SelectedDisc());
}

void CContentTree::ShowTracks() {
  if (SelectionIsDisc()) doc_->ShowTrackProperties(SelectedDisc(), 0);
}

void CContentTree::DeleteSelected() {
  if (!SelectionIsDisc()) return;
  const uint32_t disc = SelectedDisc();
  // The item asked about stays what it is until the question is answered.
  BusyGate::Scope busy(doc_->busy());
  if (!ConfirmDiscDelete(this, currentIndex().data().toString())) return;
  QStringList path;
  // Read before the delete, which may take the row away. The disc's own text is left out: the path
  // ends at the value, e.g. [By 'Artist', X].
  for (QModelIndex at = currentIndex().parent(); at.isValid(); at = at.parent()) path.prepend(at.data().toString());
  if (doc_->DeleteDisc(disc)) deleted_at_.insert(disc, path);
}

void CContentTree::DiscRestored(uint32_t disc) {
  Rebuild();
  // Empty for a disc that was not deleted from this tree; it then comes back without being
  // selected.
  const QStringList path = deleted_at_.take(disc);
  if (path.isEmpty()) return;
  const QModelIndex at = OpenPath(path);
  if (!at.isValid()) return;
  // Expanding does not ensure the children are loaded, and the search below needs them.
  if (model_.canFetchMore(at)) model_.fetchMore(at);
  for (int row = 0; row < model_.rowCount(at); ++row) {
    QModelIndex item = model_.index(row, 0, at);
    // Compared by number, as two discs can have the same text.
    if (model_.IsDisc(item) && model_.DiscOf(item) == disc) {
      setCurrentIndex(item);
      scrollTo(item);
      return;
    }
  }
}

void CContentTree::SettingsChanged() {
  model_.set_show_tooltips(GetProfileInt("Settings", "ShowToolTips", 1) != 0);
}

void CContentTree::contextMenuEvent(QContextMenuEvent* event) {
  QModelIndex under = indexAt(event->pos());
  // A click on empty space keeps the current item, and the menu then acts on that one.
  if (under.isValid()) setCurrentIndex(under);
  setFocus();
  const bool disc = SelectionIsDisc();
  const bool props_default = GetProfileInt("Settings", "DblClkShowsProps", 0) != 0;
  QMenu menu(this);
  QAction* view = menu.addAction(QStringLiteral("&View Topic"), this, &CContentTree::ViewTopic);
  menu.addSeparator();
  // Build, not Rebuild: a refresh closes what was open. The key after the tab is only displayed
  // and binds nothing.
  menu.addAction(QStringLiteral("&Refresh\tF5"), this, &CContentTree::Build);
  menu.addSeparator();
  QAction* del = menu.addAction(QStringLiteral("&Delete\tDel"), this, &CContentTree::DeleteSelected);
  menu.addSeparator();
  QAction* tracks = menu.addAction(QStringLiteral("&Tracks..."), this, &CContentTree::ShowTracks);
  QAction* props =
      menu.addAction(QStringLiteral("&Properties...\tAlt+Enter"), this, &CContentTree::ShowProperties);
  for (QAction* a : {view, del, tracks, props}) a->setEnabled(disc);
  menu.setDefaultAction(props_default ? props : view);
  // Chosen actions run inside exec and so under this scope too.
  BusyGate::Scope busy(doc_->busy());
  menu.exec(event->globalPos());
}

void CContentTree::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The Enter key of the number pad carries KeypadModifier, so that one is allowed; Alt+Enter and
  // other combinations go to the base class.
  if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !currentIndex().isValid()) {
    QTreeView::keyPressEvent(event);
    return;
  }
  // Enter opens a disc's page; on a group or value it opens or closes it.
  if (SelectionIsDisc()) {
    ViewTopic();
  } else {
    setExpanded(currentIndex(), !isExpanded(currentIndex()));
  }
  event->accept();
}

void CContentTree::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  QModelIndex under = indexAt(event->position().toPoint());
  if (!under.isValid()) return;
  if (!model_.IsDisc(under)) {
    setExpanded(under, !isExpanded(under));
    return;
  }
  // The commands act on the current item, which the press before the double click has already set.
  if (GetProfileInt("Settings", "DblClkShowsProps", 0) != 0) {
    ShowProperties();
  } else {
    ViewTopic();
  }
}

}  // namespace rekkaapp
