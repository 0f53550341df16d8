// CInfoView: the page view of the catalogue browser. It shows "rekka:" pages,
// which it asks of the catalogue's protocol handler through its component
// interface (CPageFetch), in a text browser of its own, and lets its owner
// take over context menus (OnPageContextMenu) and Ctrl-clicks
// (OnCtrlNavigate). It sets the text size after every navigation and can
// throw the browser away and make a new one (RecreateBrowser), which drops
// the history.
//
// Pages that arrive later (index and letter pages are made on the handler's
// thread) are shown when they come; until then the old page stays. A long
// page is shown in two steps (long_page.h), also on back and forward: its
// first rows at once, all of it right after they were painted. Pages
// already shown are kept, compressed (up to a few megabytes), so that back
// and forward show them at once.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "tunelib/kit/pageview/page_fetch.h"

class QTextBrowser;
class CPageBrowser;

class CInfoView : public QWidget {
  Q_OBJECT

 public:
  explicit CInfoView(QWidget* parent = nullptr);
  ~CInfoView() override;

  // Makes the browser. False when no handler can be made for pages.
  bool Create(ProtocolFactory factory);
  QTextBrowser* GetBrowser() const;
  // A new browser in place of the old one; back and forward are off.
  void RecreateBrowser();

  void Navigate(const QString& address);
  void GoBack();
  void GoForward();
  // Asks the handler for the page shown again.
  void Refresh();

  // The address of the page shown ("" when none) and its title.
  QString LocationURL() const;
  QString LocationName() const;
  bool back_available() const { return back_available_; }
  bool forward_available() const { return forward_available_; }
  // A navigation is waiting for its page.
  bool busy() const { return fetch_ != nullptr; }

  // Text size level 0 (smallest) to 4 (largest), 2 medium.
  int zoom() const { return zoom_; }
  void set_zoom(int level);
  // Applies the zoom level to the browser now.
  void ExecZoom();

 signals:
  // A page was asked for (shown when navigateComplete follows).
  void navigateStarted(const QString& address);
  void navigateComplete(const QString& address);
  // A long page shown first in part is now shown whole.
  void pageCompleted(const QString& address);
  // Back or forward availability changed.
  void commandStateChanged();
  // The page of address cannot be shown (result of the handler).
  void navigateFailed(const QString& address, HRESULT result);

 protected:
  // The user right-clicked a "rekka:" link (its address) or the page
  // (the page's address). True: the owner showed its own menu.
  virtual bool OnPageContextMenu(const QPoint& screen, const QString& address);
  // The user Ctrl-clicked a link. True: the owner handled it and the view
  // does not navigate.
  virtual bool OnCtrlNavigate(const QString& address);
  // The bytes of a page shown lately, empty when no longer kept.
  QByteArray KeptPage(const QString& address) const;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class CPageBrowser;
  static QString AddressOf(const QUrl& url);
  void MakeBrowser();
  void StartFetch(const QUrl& url, bool show_when_done);
  void FetchFinished();
  void KeepPage(const QString& address, const QByteArray& page);
  // The page for the browser to show: a long one's beginning, its whole
  // coming after the paint.
  QByteArray PageToShow(const QString& address);
  // The browser leaves the page shown for another one (back or forward).
  void LeavingPage(bool through_history);
  void NameAfterPage();
  void ShowInPlace(const QByteArray& page);
  void ShowInPlace(const QByteArray& page, int scroll);
  void CompletePage();
  void LinkActivated(const QUrl& url);
  void ContextMenuAt(const QPoint& local, const QPoint& screen);

  ProtocolFactory factory_;
  CPageBrowser* browser_ = nullptr;
  QPointer<CPageFetch> fetch_;
  bool show_when_done_ = true;
  QHash<QString, QByteArray> kept_;
  QStringList kept_order_;
  qsizetype kept_bytes_ = 0;
  bool back_available_ = false;
  bool forward_available_ = false;
  int zoom_ = 2;
  QString completing_;        // shown in part; the rest comes after the paint
  int completed_scroll_ = -1;  // where the whole page goes (back and forward)
  bool history_visit_ = false;
  QHash<QString, int> left_scroll_;  // where long pages were when left
};
