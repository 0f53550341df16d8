#include "tunelib/kit/pageview/info_view.h"

#include "tunelib/kit/links/link_error.h"
#include "tunelib/kit/links/open_link.h"
#include "tunelib/kit/pageview/long_page.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QTextBrowser>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <malloc.h>
#include <algorithm>
#include <memory>

namespace {

// Pages are kept compressed: a letter page of a large catalogue is half a
// megabyte of much repeated markup that packs to a tenth of that.
constexpr qsizetype kKeptBytes = 6 * 1024 * 1024;
constexpr int kKeptCompression = 1;
// A page this long (in characters) is cleared before the next is shown.
constexpr int kLongPageChars = 20000;
// Point-size factors of the five text sizes.
constexpr double kZoomFactors[] = {0.75, 0.875, 1.0, 1.2, 1.45};

bool IsPageAddress(const QUrl& url) { return url.scheme() == QLatin1String("rekka"); }

QByteArray ErrorPage(const QString& address, HRESULT result) {
  QString why = result == static_cast<HRESULT>(0x800C0002u)
                    ? QStringLiteral("This is not a page address of the catalogue.")
                : result == static_cast<HRESULT>(0x800C0007u)
                    ? QStringLiteral("The catalogue or the disc cannot be found.")
                    : QStringLiteral("The page cannot be made (error 0x%1).")
                          .arg(static_cast<uint32_t>(result), 8, 16, QLatin1Char('0'));
  return QStringLiteral(
             "<html><head><title>Page not available</title></head><body><div style=\"margin: 16px\">"
             "<h2>The page cannot be shown</h2><p>%1</p><p><tt>%2</tt></p></div></body></html>")
      .arg(why, address.toHtmlEscaped())
      .toUtf8();
}

}  // namespace

// The text browser inside the view: "rekka:" documents come from the
// view's fetches, everything else (pictures in files) from the base class.
class CPageBrowser : public QTextBrowser {
 public:
  explicit CPageBrowser(CInfoView* owner) : QTextBrowser(owner), owner_(owner) {
    setOpenLinks(false);
    setFrameShape(QFrame::NoFrame);
    // Pages draw their own margins; the bars reach the window's edges.
    document()->setDocumentMargin(0);
    // Pages are not edited: no undo steps of their text either.
    document()->setUndoRedoEnabled(false);
    // Lines break between words; only a word longer than its line (an
    // artist of thousands of letters) is broken inside, so that no text
    // pushes the rest of a page out of the window.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A scroll bar that comes and goes makes long pages be laid out twice.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }

  // Shows a page the view holds, through the base class, so that the
  // history and the link handling stay the browser's own.
  void ShowKept(const QUrl& url) {
    // Leaving a long page: the browser would lay the old page out once more
    // for its new base address before it replaces it.
    const bool long_page = document()->characterCount() > kLongPageChars;
    if (long_page) document()->clear();
    QTextBrowser::doSetSource(url, QTextDocument::HtmlResource);
    if (long_page) malloc_trim(0);
  }

 protected:
  void doSetSource(const QUrl& url, QTextDocument::ResourceType type) override {
    owner_->LeavingPage(false);
    if (!IsPageAddress(url)) {
      QTextBrowser::doSetSource(url, type);
      return;
    }
    owner_->StartFetch(url, true);
  }

  QVariant loadResource(int type, const QUrl& name) override {
    if (type == QTextDocument::HtmlResource && IsPageAddress(name)) {
      QByteArray page = owner_->PageToShow(CInfoView::AddressOf(name));
      if (page.isEmpty()) {
        // Back or forward to a page no longer kept: ask for it again.
        owner_->StartFetch(name, false);
        return QStringLiteral("<html><body><p>Loading...</p></body></html>");
      }
      return QString::fromUtf8(page);
    }
    return QTextBrowser::loadResource(type, name);
  }

  void contextMenuEvent(QContextMenuEvent* e) override {
    owner_->ContextMenuAt(e->pos(), e->globalPos());
  }

  // The keys held when the link was clicked or activated from the keyboard.
  void mouseReleaseEvent(QMouseEvent* e) override {
    modifiers_ = e->modifiers();
    QTextBrowser::mouseReleaseEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    modifiers_ = e->modifiers();
    QTextBrowser::keyPressEvent(e);
  }

 public:
  Qt::KeyboardModifiers modifiers() const { return modifiers_; }

  // Back and forward put the page where it was; a long page shown in two
  // steps is put there again once it is whole.
  void backward() override {
    owner_->LeavingPage(true);
    QTextBrowser::backward();
    owner_->history_visit_ = false;
  }
  void forward() override {
    owner_->LeavingPage(true);
    QTextBrowser::forward();
    owner_->history_visit_ = false;
  }

 private:

  CInfoView* owner_;
  Qt::KeyboardModifiers modifiers_;
};

CInfoView::CInfoView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

CInfoView::~CInfoView() = default;

bool CInfoView::Create(ProtocolFactory factory) {
  if (!factory) return false;
  factory_ = std::move(factory);
  MakeBrowser();
  return true;
}

QTextBrowser* CInfoView::GetBrowser() const { return browser_; }

void CInfoView::MakeBrowser() {
  browser_ = new CPageBrowser(this);
  layout()->addWidget(browser_);
  connect(browser_, &QTextBrowser::anchorClicked, this, &CInfoView::LinkActivated);
  connect(browser_, &QTextBrowser::sourceChanged, this, &CInfoView::NameAfterPage);
  connect(browser_, &QTextBrowser::backwardAvailable, this, [this](bool on) {
    back_available_ = on;
    emit commandStateChanged();
  });
  connect(browser_, &QTextBrowser::forwardAvailable, this, [this](bool on) {
    forward_available_ = on;
    emit commandStateChanged();
  });
  ExecZoom();
  browser_->show();
}

void CInfoView::RecreateBrowser() {
  delete fetch_.data();
  if (browser_) {
    browser_->hide();
    browser_->deleteLater();
    browser_ = nullptr;
  }
  back_available_ = false;
  forward_available_ = false;
  MakeBrowser();
  emit commandStateChanged();
}

QString CInfoView::AddressOf(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

void CInfoView::Navigate(const QString& address) {
  if (browser_) browser_->setSource(QUrl(address, QUrl::TolerantMode));
}

void CInfoView::GoBack() {
  if (browser_) browser_->backward();
}

void CInfoView::GoForward() {
  if (browser_) browser_->forward();
}

void CInfoView::Refresh() {
  if (!browser_ || browser_->source().isEmpty()) return;
  QUrl shown = browser_->source();
  if (IsPageAddress(shown)) {
    StartFetch(shown, false);
  } else {
    browser_->reload();
  }
}

QString CInfoView::LocationURL() const {
  return browser_ ? AddressOf(browser_->source()) : QString();
}

QString CInfoView::LocationName() const { return browser_ ? browser_->documentTitle() : QString(); }

void CInfoView::set_zoom(int level) { zoom_ = std::clamp(level, 0, 4); }

void CInfoView::ExecZoom() {
  if (!browser_) return;
  QFont font = QApplication::font();
  font.setPointSizeF(font.pointSizeF() * kZoomFactors[zoom_]);
  if (browser_->font() != font) browser_->setFont(font);
}

void CInfoView::StartFetch(const QUrl& url, bool show_when_done) {
  delete fetch_.data();  // a newer navigation wins
  show_when_done_ = show_when_done;
  auto* fetch = new CPageFetch(factory_, this);
  fetch_ = fetch;
  connect(fetch, &CPageFetch::finished, this, &CInfoView::FetchFinished);
  if (show_when_done) emit navigateStarted(AddressOf(url));
  fetch->Start(AddressOf(url));
}

void CInfoView::FetchFinished() {
  CPageFetch* fetch = fetch_.data();
  if (!fetch || !fetch->done() || !browser_) return;
  fetch_ = nullptr;
  fetch->deleteLater();
  const QString address = fetch->address();
  QByteArray page = fetch->page();
  if (FAILED(fetch->result()) || page.isEmpty()) {
    page = ErrorPage(address, FAILED(fetch->result()) ? fetch->result() : E_FAIL);
    emit navigateFailed(address, fetch->result());
  }
  KeepPage(address, page);
  const QUrl url(address, QUrl::StrictMode);
  if (show_when_done_) {
    browser_->ShowKept(url);
  } else if (AddressOf(browser_->source()) == address) {
    ShowInPlace(page);
  }
  ExecZoom();
  emit navigateComplete(address);
}

QByteArray CInfoView::PageToShow(const QString& address) {
  QByteArray page = KeptPage(address);
  QByteArray preview = LongPagePreview(page);
  const bool from_history = std::exchange(history_visit_, false);
  if (preview.isEmpty()) return page;
  completing_ = address;
  completed_scroll_ = from_history ? left_scroll_.value(address, -1) : -1;
  browser_->viewport()->installEventFilter(this);
  // Where nothing paints (a hidden view), the rest comes all the same.
  QTimer::singleShot(200, this, &CInfoView::CompletePage);
  return preview;
}

void CInfoView::LeavingPage(bool through_history) {
  history_visit_ = through_history;
  if (!browser_ || browser_->source().isEmpty()) return;
  // Only long pages come back in part; the browser puts the others in place.
  const QString address = AddressOf(browser_->source());
  if (browser_->document()->characterCount() > kLongPageChars) {
    left_scroll_.insert(address, browser_->verticalScrollBar()->value());
  } else {
    left_scroll_.remove(address);
  }
}

// A screen reader names the page view after the page shown (its title, or
// its address for a page without one).
void CInfoView::NameAfterPage() {
  const QString title = browser_->documentTitle();
  browser_->setAccessibleName(title.isEmpty() ? AddressOf(browser_->source()) : title);
}

void CInfoView::ShowInPlace(const QByteArray& page) {
  // Refresh, the rest of a long page, or a page come back for back or
  // forward: the same place in the history and on the page.
  ShowInPlace(page, browser_->verticalScrollBar()->value());
}

void CInfoView::ShowInPlace(const QByteArray& page, int scroll) {
  SetPageHtml(browser_, page);
  NameAfterPage();
  browser_->verticalScrollBar()->setValue(scroll);
  // A long page leaves much memory free: give it back to the system.
  malloc_trim(0);
}

bool CInfoView::eventFilter(QObject* watched, QEvent* event) {
  if (browser_ && watched == browser_->viewport() && event->type() == QEvent::Paint &&
      !completing_.isEmpty()) {
    browser_->viewport()->removeEventFilter(this);
    QTimer::singleShot(0, this, &CInfoView::CompletePage);
  }
  return QWidget::eventFilter(watched, event);
}

void CInfoView::CompletePage() {
  if (completing_.isEmpty()) return;
  QString address = std::exchange(completing_, QString());
  if (!browser_ || AddressOf(browser_->source()) != address) return;
  const int scroll = std::exchange(completed_scroll_, -1);
  ShowInPlace(KeptPage(address), scroll >= 0 ? scroll : browser_->verticalScrollBar()->value());
  emit pageCompleted(address);
}

QByteArray CInfoView::KeptPage(const QString& address) const {
  auto kept = kept_.constFind(address);
  return kept == kept_.constEnd() ? QByteArray() : qUncompress(*kept);
}

void CInfoView::KeepPage(const QString& address, const QByteArray& page) {
  if (kept_.contains(address)) {
    kept_bytes_ -= kept_.value(address).size();
    kept_order_.removeOne(address);
  }
  QByteArray packed = qCompress(page, kKeptCompression);
  kept_bytes_ += packed.size();
  kept_.insert(address, std::move(packed));
  kept_order_.append(address);
  while (kept_bytes_ > kKeptBytes && kept_order_.size() > 1) {
    QString oldest = kept_order_.takeFirst();
    kept_bytes_ -= kept_.take(oldest).size();
  }
}

void CInfoView::LinkActivated(const QUrl& url) {
  QString address = AddressOf(url);
  if ((browser_->modifiers() & Qt::ControlModifier) && OnCtrlNavigate(address)) return;
  if (IsPageAddress(url)) {
    browser_->setSource(url);
  } else {
    // Said when it fails, at once or when the opener ends.
    auto explain = [this](int code) { ShowLinkError(code, window()); };
    const int result = OpenLink(address, kShowNormal, this, explain);
    if (result <= 32) explain(result);
  }
}

void CInfoView::ContextMenuAt(const QPoint& local, const QPoint& screen) {
  QString anchor = browser_->anchorAt(local);
  if (!anchor.isEmpty()) {
    QUrl link = browser_->source().resolved(QUrl(anchor, QUrl::TolerantMode));
    if (IsPageAddress(link) && OnPageContextMenu(screen, AddressOf(link))) return;
  } else if (OnPageContextMenu(screen, LocationURL())) {
    return;
  }
  std::unique_ptr<QMenu> menu(browser_->createStandardContextMenu(local));
  menu->exec(screen);
}

bool CInfoView::OnPageContextMenu(const QPoint&, const QString&) { return false; }

bool CInfoView::OnCtrlNavigate(const QString&) { return false; }
