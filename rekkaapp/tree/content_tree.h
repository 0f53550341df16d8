// The content tree's window: a tree view over ContentTreeModel with the
// tree's commands (View Topic, Refresh, Delete, Tracks, Properties), its
// context menu, the double click, the status-bar progress of long
// expansions with Escape to stop them, and the rebuild that keeps what was
// open when another program changed the catalogue.
#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTreeView>
#include <cstdint>

#include "rekkaapp/tree/content_tree_model.h"

namespace rekkaapp {

class CBrowserDoc;

class CContentTree : public QTreeView {
  Q_OBJECT

 public:
  CContentTree(CBrowserDoc* doc, QWidget* parent = nullptr);

  ContentTreeModel* tree_model() { return &model_; }

  // Makes the tree afresh from the document's catalogue.
  void Build();
  // Builds again and opens what was open.
  void Rebuild();
  // The catalogue file changed: rebuilt when its lookup tables changed,
  // else only the texts of the discs shown are read again.
  void CatalogueChanged();

  bool SelectionIsDisc() const;
  uint32_t SelectedDisc() const;

  void ViewTopic();
  void ShowProperties();
  void ShowTracks();
  void DeleteSelected();
  // A deleted disc came back: built again, and the disc shown and selected
  // where it was deleted.
  void DiscRestored(uint32_t disc);
  void SettingsChanged();

 signals:
  void showDisc(quint32 disc);
  void statusText(const QString& text);
  void commandsChanged();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool Checkpoint(const QString& progress);
  QList<QStringList> OpenPaths() const;
  // Opens every item along the path of texts from the top; the last item,
  // or none when a text is not there.
  QModelIndex OpenPath(const QStringList& path);

  CBrowserDoc* doc_;
  ContentTreeModel model_;
  qint64 last_progress_ms_ = 0;
  // Where deleted discs were: the texts of their group and value.
  QHash<uint32_t, QStringList> deleted_at_;
};

}  // namespace rekkaapp
