#include "rekkaapp/frame/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <algorithm>

#include "rekkaapp/app/browser_settings.h"
#include "rekkaapp/app/user_message.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/frame/band_container.h"
#include "rekkaapp/frame/frame_geometry.h"
#include "rekkaapp/frame/damaged_bar.h"
#include "rekkaapp/frame/options_general_page.h"
#include "rekkaapp/plugins/plugin_host.h"
#include "rekkaapp/properties/add_entry.h"
#include "rekkaapp/tree/content_tree.h"
#include "rekkaapp/view/content_view.h"
#include "tunelib/kit/links/about_box.h"
#include "tunelib/kit/skin/bkgnd_property_sheet.h"

namespace rekkaapp {

namespace {

constexpr int kBandMinimum = 32;

}  // namespace

FrameLayout FrameLayout::Read() {
  FrameLayout l;
  l.window_state = GetProfileInt("Layout", "WindowState", 3);
  l.rect = QRect(GetProfileInt("Layout", "FrameLeft", 0), GetProfileInt("Layout", "FrameTop", 0),
                 GetProfileInt("Layout", "FrameWidth", 600), GetProfileInt("Layout", "FrameHeight", 400));
  l.has_rect = GetProfileInt("Layout", "FrameWidth", -1) > 0 && GetProfileInt("Layout", "FrameHeight", -1) > 0;
  l.large_toolbar = GetProfileInt("Layout", "LargeToolbar", 1) != 0;
  l.status_bar = GetProfileInt("Layout", "StatusBar", 1) != 0;
  l.tool_bar = GetProfileInt("Layout", "ToolBar", 1) != 0;
  l.show_content = GetProfileInt("Layout", "ShowContent", 0) != 0;
  l.content_band_size = GetProfileInt("Layout", "ContentBandSize", -1);
  return l;
}

void FrameLayout::Write() const {
  WriteProfileInt("Layout", "WindowState", window_state);
  // Kept in every state, so that a window closed maximised comes back with
  // its normal rectangle behind it.
  if (rect.isValid()) {
    WriteProfileInt("Layout", "FrameLeft", rect.left());
    WriteProfileInt("Layout", "FrameTop", rect.top());
    WriteProfileInt("Layout", "FrameWidth", rect.width());
    WriteProfileInt("Layout", "FrameHeight", rect.height());
  }
  WriteProfileInt("Layout", "LargeToolbar", large_toolbar ? 1 : 0);
  WriteProfileInt("Layout", "StatusBar", status_bar ? 1 : 0);
  WriteProfileInt("Layout", "ToolBar", tool_bar ? 1 : 0);
  WriteProfileInt("Layout", "ShowContent", show_content ? 1 : 0);
  WriteProfileInt("Layout", "ContentBandSize", content_band_size);
}

CMainFrame::CMainFrame(CBrowserDoc* doc, QWidget* parent) : QMainWindow(parent), doc_(doc) {
  setAcceptDrops(true);
  client_ = new QWidget(this);
  client_->installEventFilter(this);
  setCentralWidget(client_);
  view_ = new CContentView(doc_, client_);
  damaged_bar_ = new CDamagedBar(doc_, client_);
  connect(damaged_bar_, &CDamagedBar::heightChanged, this, &CMainFrame::LayOut);
  MakeActions();
  MakeMenus();
  MakeToolBar();
  statusBar()->setSizeGripEnabled(false);
  // The idle text sits in a pane of its own: the tips that menus show go
  // over it and leave it as it was.
  status_label_ = new QLabel(statusBar());
  statusBar()->addWidget(status_label_, 1);
  SetStatusText({});
  view_->set_context_actions({action("Top"), action("Back"), action("Forward"), nullptr,
                              action("SelectAll"), action("Copy"), action("Print"),
                              action("Refresh"), nullptr, action("CreateShortcut"),
                              action("ViewInBrowser"), nullptr});
  connect(view_, &CContentView::commandsChanged, this, &CMainFrame::UpdateCommands);
  connect(view_, &CContentView::statusText, this, &CMainFrame::SetStatusText);
  connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommands(); });
  connect(this, &CMainFrame::settingsChanged, view_, &CContentView::SettingsChanged);
  connect(doc_, &CBrowserDoc::statusText, this, &CMainFrame::SetStatusText);
  connect(doc_, &CBrowserDoc::discDeleted, view_, &CContentView::DiscDeleted);
  connect(doc_, &CBrowserDoc::discDeleted, this, [this](quint32 disc) {
    if (tree()) tree()->tree_model()->RemoveDisc(disc);
  });
  connect(doc_, &CBrowserDoc::catalogueOpened, this, [this] {
    if (tree()) tree()->Build();
    view_->CatalogueOpened();
    damaged_bar_->Update();
    UpdateTitle();
    UpdateCommands();
  });
  connect(doc_, &CBrowserDoc::changedOutside, this, [this] {
    if (tree()) tree()->CatalogueChanged();
    view_->CatalogueChangedOutside();
  });
  connect(doc_, &CBrowserDoc::discRestored, this, [this](quint32 disc) {
    if (tree()) tree()->DiscRestored(disc);
    view_->DiscRestored(disc);
  });
  connect(doc_, &CBrowserDoc::undoChanged, this, &CMainFrame::UpdateCommands);
  connect(doc_, &CBrowserDoc::catalogueClosed, this, [this] {
    UpdateTitle();
    UpdateCommands();
  });
  setGeometry(FirstFrameRect(screen()->availableGeometry()));
  LayOut();
  UpdateTitle();
  UpdateCommands();
}

CMainFrame::~CMainFrame() {
  // Focus notices come until the last child is gone; the commands go first.
  disconnect(qApp, nullptr, this, nullptr);
}

CContentTree* CMainFrame::tree() const { return band_ ? band_->tree() : nullptr; }

QAction* CMainFrame::AddAction(const QString& name, const QString& text, const QString& label) {
  auto* a = new QAction(text, this);
  a->setObjectName(name);
  if (!label.isEmpty()) a->setIconText(label);
  actions_.insert(name, a);
  return a;
}

void CMainFrame::MakeActions() {
  QStyle* s = style();
  AddAction("New", "&New...");
  AddAction("Open", "&Open...")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  AddAction("Print", "&Print...")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  AddAction("PrintPreview", "Print Pre&view...");
  AddAction("PageSetup", "Pa&ge Setup...");
  AddAction("Exit", "E&xit");
  AddAction("Undo", "&Undo Delete")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  AddAction("NextPane", "Next Pane")->setShortcut(QKeySequence(Qt::Key_F6));
  AddAction("PreviousPane", "Previous Pane")->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
  AddAction("SelectAll", "Select &All");
  AddAction("Copy", "&Copy");
  AddAction("Delete", "&Delete")->setShortcut(QKeySequence(Qt::Key_Delete));
  QAction* props = AddAction("Properties", "&Properties...", "Properties");
  props->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
  props->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
  AddAction("Toolbar", "&Toolbar")->setCheckable(true);
  AddAction("Labels", "Buttons &with Text")->setCheckable(true);
  AddAction("StatusBar", "&Status Bar")->setCheckable(true);
  QAction* full = AddAction("Fullscreen", "&Fullscreen", "Fullscreen");
  full->setCheckable(true);
  full->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
  full->setIcon(s->standardIcon(QStyle::SP_TitleBarMaxButton));
  QAction* content = AddAction("Content", "&Content Tree", "Content");
  content->setCheckable(true);
  content->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
  AddAction("Refresh", "&Refresh")->setShortcut(QKeySequence(Qt::Key_F5));
  AddAction("Top", "&Top")->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
  AddAction("Back", "&Back", "Back")->setIcon(s->standardIcon(QStyle::SP_ArrowBack));
  AddAction("Forward", "&Forward", "Forward")->setIcon(s->standardIcon(QStyle::SP_ArrowForward));
  AddAction("CreateShortcut", "Create &Shortcut...");
  AddAction("ViewInBrowser", "View in B&rowser");
  AddAction("RunTunebay", "&Run Tunebay", "Tunebay")->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
  AddAction("Import", "&Import...");
  AddAction("Export", "&Export...");
  AddAction("Options", "&Options...", "Options")->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
  AddAction("About", "&About...");
  QAction* add = AddAction("AddEntry", "Add Entry", "Add Entry");
  add->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
  connect(add, &QAction::triggered, this, [this] {
    if (AddEntry(doc_, this) == AddEntryResult::kAdded && tree()) tree()->Rebuild();
  });

  connect(action("New"), &QAction::triggered, this, &CMainFrame::FileNew);
  connect(action("Open"), &QAction::triggered, this, &CMainFrame::FileOpen);
  connect(action("Print"), &QAction::triggered, view_, &CContentView::Print);
  connect(action("PrintPreview"), &QAction::triggered, view_, &CContentView::PrintPreview);
  connect(action("PageSetup"), &QAction::triggered, view_, &CContentView::PageSetup);
  connect(action("Exit"), &QAction::triggered, this, &QWidget::close);
  connect(action("Undo"), &QAction::triggered, doc_, &CBrowserDoc::UndoDelete);
  connect(action("NextPane"), &QAction::triggered, this, &CMainFrame::SwitchPane);
  connect(action("PreviousPane"), &QAction::triggered, this, &CMainFrame::SwitchPane);
  connect(action("SelectAll"), &QAction::triggered, view_, &CContentView::SelectAll);
  connect(action("Copy"), &QAction::triggered, view_, &CContentView::Copy);
  connect(action("Delete"), &QAction::triggered, this, &CMainFrame::RoutedDelete);
  connect(props, &QAction::triggered, this, &CMainFrame::RoutedProperties);
  connect(action("Toolbar"), &QAction::triggered, this, [this](bool on) { toolbar_->setVisible(on); });
  connect(action("Labels"), &QAction::triggered, this, &CMainFrame::SetButtonLabels);
  connect(action("StatusBar"), &QAction::triggered, this, [this](bool on) {
    status_shown_ = on;
    statusBar()->setVisible(on);
  });
  connect(full, &QAction::triggered, this, &CMainFrame::ToggleFullScreen);
  connect(content, &QAction::triggered, this, &CMainFrame::ShowContentBand);
  connect(action("Refresh"), &QAction::triggered, this, &CMainFrame::RoutedRefresh);
  connect(action("Top"), &QAction::triggered, view_, &CContentView::ShowStartPage);
  connect(action("Back"), &QAction::triggered, view_, &CInfoView::GoBack);
  connect(action("Forward"), &QAction::triggered, view_, &CInfoView::GoForward);
  connect(action("CreateShortcut"), &QAction::triggered, view_, &CContentView::CreateShortcut);
  connect(action("ViewInBrowser"), &QAction::triggered, view_, &CContentView::ViewInBrowser);
  connect(action("RunTunebay"), &QAction::triggered, this, &CMainFrame::RunPlayer);
  auto* plugins = new CPluginHost(doc_, this);
  connect(action("Import"), &QAction::triggered, plugins, [plugins] { plugins->Run(PluginMode::kImport); });
  connect(action("Export"), &QAction::triggered, plugins, [plugins] { plugins->Run(PluginMode::kExport); });
  connect(plugins, &CPluginHost::importFinished, this, [this] {
    doc_->busy()->ForgetHeld();  // the page and the tree are read afresh here
    view_->ImportFinished();
    if (tree()) tree()->Rebuild();
  });
  connect(action("Options"), &QAction::triggered, this, &CMainFrame::ShowOptions);
  connect(action("About"), &QAction::triggered, this, [this] {
    ShowAboutBox(this);
  });
  for (QAction* a : actions_) addAction(a);  // shortcuts work without the menu too
}

void CMainFrame::MakeMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file_menu_ = file;
  file->addActions({action("New"), action("Open")});
  file->addSeparator();
  file->addActions({action("Print"), action("PrintPreview"), action("PageSetup")});
  exit_separator_ = file->addSeparator();
  file->addAction(action("Exit"));
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction(action("Undo"));
  edit->addSeparator();
  edit->addActions({action("SelectAll"), action("Copy")});
  edit->addSeparator();
  edit->addAction(action("Delete"));
  edit->addSeparator();
  edit->addAction(action("Properties"));
  QMenu* view = menuBar()->addMenu("&View");
  view->addActions({action("Toolbar"), action("Labels"), action("StatusBar"), action("Fullscreen")});
  view->addSeparator();
  view->addAction(action("Content"));
  view->addSeparator();
  view->addAction(action("Refresh"));
  QMenu* nav = menuBar()->addMenu("&Navigate");
  nav->addActions({action("Top"), action("Back"), action("Forward")});
  nav->addSeparator();
  nav->addActions({action("CreateShortcut"), action("ViewInBrowser")});
  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->addAction(action("RunTunebay"));
  tools->addSeparator();
  tools->addActions({action("Import"), action("Export")});
  tools->addSeparator();
  tools->addAction(action("Options"));
  menuBar()->addMenu("&Help")->addAction(action("About"));
}

void CMainFrame::MakeToolBar() {
  toolbar_ = addToolBar(QStringLiteral("Toolbar"));
  toolbar_->setObjectName("Toolbar");
  toolbar_->setMovable(false);
  toolbar_->setIconSize(QSize(22, 20));
  toolbar_->addActions({action("Back"), action("Forward")});
  toolbar_->addSeparator();
  toolbar_->addActions({action("Content"), action("AddEntry"), action("Properties")});
  toolbar_->addSeparator();
  toolbar_->addActions({action("RunTunebay"), action("Options"), action("Fullscreen")});
  toolbar_->installEventFilter(this);
  connect(toolbar_, &QToolBar::visibilityChanged, this, [this] { UpdateCommands(); });
  SetButtonLabels(true);
}

void CMainFrame::SetButtonLabels(bool on) {
  button_labels_ = on;
  toolbar_->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  UpdateCommands();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) LayOut();
  // With labels the buttons say what they do; tooltips only without them.
  if (event->type() == QEvent::ToolTip && button_labels_ && watched != client_ &&
      (watched == toolbar_ || toolbar_->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayOut();
}

int CMainFrame::band_width_used() const {
  const int client = client_->width();
  return std::max(kBandMinimum, std::min(band_width_wanted_, client - kBandMinimum));
}

void CMainFrame::set_band_width_wanted(int width) {
  band_width_wanted_ = width;
  LayOut();
}

void CMainFrame::LayOut() {
  const QRect area = client_->rect();
  int left = 0;
  if (band_ && content_shown_) {
    left = band_width_used();
    band_->setGeometry(0, 0, left, area.height());
    band_->show();
  } else if (band_) {
    band_->hide();
  }
  // A damaged catalogue's bar sits over the page view.
  const int wrapped = damaged_bar_->heightForWidth(area.width() - left);
  // It never takes more than half the height: the page is what is read.
  const int bar = damaged_bar_->isHidden()
                      ? 0
                      : std::min(wrapped > 0 ? wrapped : damaged_bar_->sizeHint().height(), area.height() / 2);
  if (bar > 0) damaged_bar_->setGeometry(left, 0, area.width() - left, bar);
  view_->setGeometry(left, bar, area.width() - left, area.height() - bar);
}

void CMainFrame::ShowContentBand(bool show) {
  if (show && !band_) {
    band_ = new CContentBand(doc_, client_);
    band_->CreateBand();
    connect(band_, &CBandContainerWnd::hideRequested, this, [this] { ShowContentBand(false); });
    connect(band_, &CBandContainerWnd::edgeDragged, this, &CMainFrame::set_band_width_wanted);
    // The tree's commands, for the shortcuts while it has the focus.
    connect(tree(), &CContentTree::showDisc, view_, &CContentView::ShowDisc);
    connect(tree(), &CContentTree::statusText, this, &CMainFrame::SetStatusText);
    connect(tree(), &CContentTree::commandsChanged, this, &CMainFrame::UpdateCommands);
    connect(this, &CMainFrame::settingsChanged, tree(), &CContentTree::SettingsChanged);
    tree()->Build();
    emit bandCreated();
  }
  content_shown_ = show;
  action("Content")->setChecked(show);
  LayOut();
  if (show) {
    tree()->setFocus();
  }
  UpdateCommands();
}

bool CMainFrame::TreeHasFocus() const {
  QWidget* focus = QApplication::focusWidget();
  return band_ && content_shown_ && focus && (focus == band_ || band_->isAncestorOf(focus));
}

void CMainFrame::RoutedRefresh() {
  if (TreeHasFocus()) {
    tree()->Build();
  } else {
    view_->Refresh();
  }
}

void CMainFrame::RoutedDelete() {
  if (TreeHasFocus()) tree()->DeleteSelected();
}

void CMainFrame::RoutedProperties() {
  if (TreeHasFocus()) {
    tree()->ShowProperties();
  } else {
    view_->ShowProperties();
  }
}

void CMainFrame::UpdateCommands() {
  const bool tree_focus = TreeHasFocus();
  action("Back")->setEnabled(view_->back_available());
  // A damaged catalogue opened read-only takes no new or changed discs.
  const bool writable = doc_->is_open() && !doc_->read_only();
  action("AddEntry")->setEnabled(writable);
  action("Forward")->setEnabled(view_->forward_available());
  action("Copy")->setEnabled(view_->CanCopy());
  action("Delete")->setEnabled(tree_focus && tree()->SelectionIsDisc() && writable);
  action("Properties")->setEnabled(tree_focus ? tree()->SelectionIsDisc() : view_->CanShowProperties());
  action("Toolbar")->setChecked(toolbar_ && !toolbar_->isHidden());
  action("Labels")->setChecked(button_labels_);
  action("StatusBar")->setChecked(status_shown_);
  action("Fullscreen")->setChecked(full_screen_);
  action("Content")->setChecked(content_shown_);
  action("Undo")->setEnabled(writable && doc_->CanUndoDelete());
  action("Import")->setEnabled(writable);
  action("Export")->setEnabled(doc_->is_open());
}

void CMainFrame::ShowRecentFiles(const QStringList& files) {
  qDeleteAll(recent_actions_);
  recent_actions_.clear();
  for (int i = 0; i < files.size(); ++i) {
    auto* entry = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]), file_menu_);
    const QString path = files[i];
    connect(entry, &QAction::triggered, this, [this, path] { emit openRequested(path, false); });
    recent_actions_ << entry;
  }
  if (!recent_actions_.isEmpty()) {
    recent_actions_ << new QAction(file_menu_);
    recent_actions_.last()->setSeparator(true);
  }
  file_menu_->insertActions(exit_separator_, recent_actions_);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && event->mimeData()->urls().first().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  emit openRequested(urls.first().toLocalFile(), false);
}

void CMainFrame::SetStatusText(const QString& text) {
  status_label_->setText(text.isEmpty() ? QStringLiteral("Ready") : text);
  if (!text.isEmpty()) statusBar()->repaint();
}

void CMainFrame::SwitchPane() {
  // Two panes: next and previous are the same step.
  if (band_ && content_shown_ && !TreeHasFocus()) {
    tree()->setFocus(Qt::OtherFocusReason);
  } else if (view_->GetBrowser()) {
    view_->GetBrowser()->setFocus(Qt::OtherFocusReason);
  }
}

void CMainFrame::UpdateTitle() {
  setWindowTitle(doc_->is_open() ? doc_->FileTitle() + QStringLiteral(" - Rekka Browser")
                                 : QStringLiteral("Rekka Browser"));
}

void CMainFrame::ToggleFullScreen() {
  if (!full_screen_) {
    if (toolbar_->isHidden()) {
      ShowMessage("To return from the fullscreen mode, press Ctrl+F11");
    }
    full_screen_ = true;
    saved_rect_ = geometry();
    state_before_full_screen_ = windowState();
    menuBar()->hide();
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    statusBar()->hide();
    showFullScreen();
  } else {
    full_screen_ = false;
    menuBar()->show();
    setWindowState(state_before_full_screen_);
    if (!(state_before_full_screen_ & Qt::WindowMaximized)) setGeometry(saved_rect_);
    SetButtonLabels(button_labels_);
    statusBar()->setVisible(status_shown_);
  }
  LayOut();
  UpdateCommands();
}

void CMainFrame::RestoreLayout(const FrameLayout& l) {
  if (l.window_state < 0 || l.window_state > 3) return;
  // The normal rectangle is taken back in every state; maximised goes on
  // top of it. Full screen and minimised come back as normal windows.
  if (l.has_rect) setGeometry(FitFrameRect(l.rect, screen()->availableGeometry()));
  if (l.window_state == 3 && l.has_rect) setWindowState(windowState() | Qt::WindowMaximized);
  if (l.large_toolbar != button_labels_) SetButtonLabels(l.large_toolbar);
  if (l.status_bar != status_shown_) {
    status_shown_ = l.status_bar;
    statusBar()->setVisible(status_shown_);
  }
  toolbar_->setVisible(l.tool_bar);
  UpdateCommands();
}

FrameLayout CMainFrame::CurrentLayout() const {
  FrameLayout l;
  l.window_state = full_screen_ ? 1 : isMinimized() ? 2 : isMaximized() ? 3 : 0;
  l.rect = full_screen_ && !(state_before_full_screen_ & Qt::WindowMaximized) ? saved_rect_ : normalGeometry();
  l.large_toolbar = button_labels_;
  l.status_bar = status_shown_;
  l.tool_bar = !toolbar_->isHidden();
  l.show_content = content_shown_;
  l.content_band_size = band_width_wanted_;
  return l;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  CurrentLayout().Write();
  QMainWindow::closeEvent(event);
}

void CMainFrame::RunPlayer() {
  QString beside = QApplication::applicationDirPath() + QStringLiteral("/tunebay");
  QString program = QFileInfo(beside).isExecutable()
                        ? beside
                        : QStandardPaths::findExecutable(QStringLiteral("tunebay"));
  QProcess process;
  process.setProgram(program.isEmpty() ? QStringLiteral("tunebay") : program);
  if (!process.startDetached()) {
    ShowMessage("Could not run application.\n" + process.errorString().toStdString(), MessageKind::kError);
  }
}

void CMainFrame::ShowOptions() {
  BusyGate::Scope busy(doc_->busy());
  CBkgndPropertySheet sheet(QStringLiteral("Options"), this);
  sheet.ShowApplyButton(false);
  auto* general = new COptionsGeneralPage;
  connect(general, &COptionsGeneralPage::settingsApplied, this, &CMainFrame::settingsChanged);
  sheet.AddPage(general);
  sheet.exec();
}

void CMainFrame::FileNew() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("New"), {},
                                              QStringLiteral("Rekka Files (*.rkc)"), nullptr,
                                              QFileDialog::DontConfirmOverwrite);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".rkc");
  emit openRequested(path, true);
}

void CMainFrame::FileOpen() {
  QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), {},
                                              QStringLiteral("Rekka Files (*.rkc)"));
  if (!path.isEmpty()) emit openRequested(path, false);
}

}  // namespace rekkaapp
