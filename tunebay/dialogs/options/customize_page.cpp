#include "tunebay/dialogs/options/customize_page.h"

#include <algorithm>

#include "tunebay/catalogue_access.h"
#include "tunebay/dialogs/stored_values.h"
#include "tunebay/dialogs/list_editing.h"
#include "tunebay/message_box.h"
#include "tunebay/tray/command_pictures.h"
#include "tunebay/tray/command_table.h"
#include "tunebay/tray/menu_shape.h"
#include "ui_customize_page.h"

namespace tunebay::dialogs {

namespace {

using tray::CommandAt;
using tray::kCommandCount;

constexpr char kGeneral[] = "General";

QListWidgetItem* CommandItem(int index) {
  const tray::CommandRow* row = CommandAt(index);
  auto* item = new QListWidgetItem(tray::CommandPicture(row->id), row->list_name);
  item->setData(Qt::UserRole, index);
  return item;
}

std::vector<int> Indexes(const QListWidget* list) {
  std::vector<int> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->data(Qt::UserRole).toInt());
  return out;
}

void FillClickCombo(QComboBox* combo, int selected) {
  combo->clear();
  combo->addItem("None", -1);
  for (int index = 0; index < kCommandCount; ++index) {
    if (CommandAt(index)->click_action) combo->addItem(CommandAt(index)->list_name, index);
  }
  const int at = combo->findData(selected);
  combo->setCurrentIndex(at < 0 ? 0 : at);
}

}  // namespace

CCustomizePage::CCustomizePage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::CustomizePage>()) {
  ui_->setupUi(this);
  ui_->available->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ui_->inUse->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Load();
  connect(ui_->add, &QPushButton::clicked, this, &CCustomizePage::Add);
  connect(ui_->remove, &QPushButton::clicked, this, &CCustomizePage::Remove);
  connect(ui_->moveUp, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(ui_->moveDown, &QPushButton::clicked, this, [this] { Move(1); });
  connect(ui_->reset, &QPushButton::clicked, this, [this] {
    SetShape(tray::DefaultMenuShape());
    SetModified();
  });
  connect(ui_->available, &QListWidget::itemSelectionChanged, this, &CCustomizePage::UpdateButtons);
  connect(ui_->inUse, &QListWidget::itemSelectionChanged, this, &CCustomizePage::UpdateButtons);
  for (QComboBox* combo : {ui_->click, ui_->doubleClick}) {
    connect(combo, &QComboBox::activated, this, [this] { SetModified(); });
  }
  connect(ui_->skipTime, &QSpinBox::valueChanged, this, [this] { SetModified(); });
  TakeBaseline();
}

CCustomizePage::~CCustomizePage() = default;

void CCustomizePage::Load() {
  SetShape(tray::ReadMenuShape(catalogue()));
  FillClickCombo(ui_->click, catalogue()->GetInt(kGeneral, "ClickCommand", 4));
  FillClickCombo(ui_->doubleClick, catalogue()->GetInt(kGeneral, "DblClickCommand", 9));
  SetSpinValue(ui_->skipTime, catalogue()->GetInt(kGeneral, "SkipTime", 15), 15);
  loaded_shape_ = shape();
}

std::vector<int> CCustomizePage::shape() const { return Indexes(ui_->inUse); }
std::vector<int> CCustomizePage::available() const { return Indexes(ui_->available); }

void CCustomizePage::SetShape(const std::vector<int>& shape) {
  ui_->inUse->clear();
  for (int index : shape) {
    if (CommandAt(index)) ui_->inUse->addItem(CommandItem(index));
  }
  FillAvailable(Indexes(ui_->inUse));
}

void CCustomizePage::FillAvailable(const std::vector<int>& shape) {
  ui_->available->clear();
  for (int index = 0; index < kCommandCount; ++index) {
    const bool in_use = std::find(shape.begin(), shape.end(), index) != shape.end();
    if (index == 0 || !in_use) ui_->available->addItem(CommandItem(index));
  }
  UpdateButtons();
}

void CCustomizePage::Add() {
  std::vector<int> added;
  for (QListWidgetItem* item : ui_->available->selectedItems()) added.push_back(item->data(Qt::UserRole).toInt());
  std::sort(added.begin(), added.end());  // in the list's (table) order
  if (added.empty()) return;
  ui_->inUse->clearSelection();
  for (int index : added) {
    QListWidgetItem* item = CommandItem(index);
    ui_->inUse->addItem(item);
    item->setSelected(true);
  }
  FillAvailable(shape());
  SetModified();
}

void CCustomizePage::Remove() {
  if (ui_->inUse->selectedItems().isEmpty()) return;
  for (QListWidgetItem* item : ui_->inUse->selectedItems()) delete item;
  FillAvailable(shape());
  SetModified();
}

void CCustomizePage::Move(int by) {
  if (MoveSelectedEntry(ui_->inUse, by)) SetModified();
}

void CCustomizePage::UpdateButtons() {
  EnableListButtons(ui_->available, ui_->inUse, {ui_->add, ui_->remove, ui_->moveUp, ui_->moveDown});
}

bool CCustomizePage::Validate() {
  const std::vector<int> s = shape();
  if (s == loaded_shape_) return true;  // the menu stays as the user had it
  const auto holds = [&s](int id) { return std::find(s.begin(), s.end(), tray::IndexOfCommand(id)) != s.end(); };
  if (!holds(tray::kCmdExit) || !holds(tray::kCmdDiscOptions)) {
    PlayerMessageBox(0, "The menu needs the commands Disc Options and Exit: please add them.");
    return false;
  }
  return true;
}

void CCustomizePage::Apply() {
  const std::vector<int> s = shape();
  if (!AnyChanged({ui_->click, ui_->doubleClick, ui_->skipTime}) && s == loaded_shape_) return;
  if (!Validate()) return;
  CatalogueAccess* c = catalogue();
  if (Changed(ui_->click)) c->SetInt(kGeneral, "ClickCommand", ui_->click->currentData().toInt());
  if (Changed(ui_->doubleClick)) c->SetInt(kGeneral, "DblClickCommand", ui_->doubleClick->currentData().toInt());
  if (Changed(ui_->skipTime)) c->SetInt(kGeneral, "SkipTime", ui_->skipTime->value());
  if (s != loaded_shape_) {
    if (FAILED(c->SetIntList(kGeneral, "MenuShape2", static_cast<int>(s.size()), s.data()))) {
      PlayerMessageBox(0, "The menu has too many items to be stored; the previous menu stays.");
    } else {
      loaded_shape_ = s;
    }
  }
  TakeBaseline();
  if (context().reload_menu) context().reload_menu();
}

}  // namespace tunebay::dialogs
