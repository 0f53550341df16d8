// CBkgndPropertyPage: one page of a CBkgndPropertySheet. Its background is
// the sheet's skin, continuing the sheet's pattern. A page loads its values
// when it is made and writes them back in OnOK/OnApply; OnKillActive may
// refuse to leave the page (a value is not valid).
#pragma once

#include <QWidget>

class CBkgndPropertySheet;

class CBkgndPropertyPage : public QWidget {
  Q_OBJECT

 public:
  explicit CBkgndPropertyPage(QWidget* parent = nullptr);
  explicit CBkgndPropertyPage(const QString& title, QWidget* parent = nullptr);

  // The sheet the page is shown in, or null.
  CBkgndPropertySheet* Sheet() const;

  // Marks the page changed; the sheet's Apply button follows.
  void SetModified(bool modified = true);
  bool IsModified() const { return modified_; }

  virtual bool OnSetActive() { return true; }
  virtual bool OnKillActive() { return true; }
  virtual void OnOK() {}
  virtual void OnCancel() {}
  // Called by Apply; the default writes the values as OnOK does.
  virtual bool OnApply();

 signals:
  void ModifiedChanged(bool modified);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool modified_ = false;
};
