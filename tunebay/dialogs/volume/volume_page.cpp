#include "tunebay/dialogs/volume/volume_page.h"

#include <QTreeWidgetItemIterator>

#include "tunebay/catalogue_access.h"
#include "tunebay/dialogs/stored_values.h"
#include "ui_mixer_settings_dialog.h"
#include "ui_volume_page.h"

namespace tunebay::dialogs {

namespace {

constexpr char kVolume[] = "Volume Control";
constexpr int kMixerScale = 256;

// The page shows the mixer's 0..256 as percent; both ways round to the
// nearest, so that a value shown and taken back is the value stored.
int PercentOfScale(int stored, int fallback) {
  const int raw = InRangeOr(stored, 0, kMixerScale, fallback);
  return (raw * 100 + kMixerScale / 2) / kMixerScale;
}
int ScaleOfPercent(int percent) { return (percent * kMixerScale + 50) / 100; }

std::string EntryName(const MixerDevice& device, const MixerLine& line) { return line.name + " (" + device.name + ")"; }

// The first line of a kind among a device's destinations and their sources.
bool FirstOfKind(const MixerDevice& device, LineKind kind, ShortListEntry* out) {
  for (size_t d = 0; d < device.destinations.size(); ++d) {
    const MixerLine& destination = device.destinations[d];
    if (destination.kind == kind) {
      *out = {EntryName(device, destination), DestinationCode(device.number, static_cast<int>(d))};
      return true;
    }
    for (size_t s = 0; s < destination.sources.size(); ++s) {
      if (destination.sources[s].kind == kind) {
        *out = {EntryName(device, destination.sources[s]),
                SourceCode(device.number, static_cast<int>(d), static_cast<int>(s))};
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::vector<ShortListEntry> ShortList(const std::vector<MixerDevice>& devices) {
  std::vector<ShortListEntry> list;
  for (const MixerDevice& device : devices) {
    for (LineKind kind : {LineKind::kCompactDisc, LineKind::kSpeakers, LineKind::kHeadphones}) {
      ShortListEntry entry;
      if (FirstOfKind(device, kind, &entry)) list.push_back(entry);
    }
  }
  return list;
}

CVolumePage::CVolumePage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::VolumePage>()) {
  ui_->setupUi(this);
  Load();
  connect(ui_->line, &QComboBox::activated, this, &CVolumePage::LineChosen);
  connect(ui_->mixerMute, &QCheckBox::toggled, this, [this] {
    UpdateEnables();
    SetModified();
  });
  for (QSlider* slider : {ui_->step, ui_->muteLevel}) {
    connect(slider, &QSlider::valueChanged, this, [this] { SetModified(); });
  }
  connect(ui_->program, &QLineEdit::textEdited, this, [this] { SetModified(); });
  connect(ui_->more, &QPushButton::clicked, this, &CVolumePage::OpenMixerSettings);
  TakeBaseline();
}

CVolumePage::~CVolumePage() = default;

void CVolumePage::Load() {
  devices_ = context().mixers ? context().mixers->Devices() : std::vector<MixerDevice>{};
  ui_->line->clear();
  extra_ = -1;
  for (const ShortListEntry& entry : ShortList(devices_)) {
    ui_->line->addItem(QString::fromStdString(entry.name), entry.code);
  }
  const int32_t stored = catalogue()->GetInt(kVolume, "MixerLine", kDefaultMixerLine);
  if (ui_->line->count() > 0) {
    if (stored == kDefaultMixerLine) {
      ui_->line->setCurrentIndex(0);
    } else {
      SelectCode(static_cast<uint32_t>(stored));
    }
  }
  ui_->step->setValue(PercentOfScale(catalogue()->GetInt(kVolume, "AdjustmentStep", 32), 32));
  ui_->muteLevel->setValue(PercentOfScale(catalogue()->GetInt(kVolume, "MuteLevel", 64), 64));
  ui_->mixerMute->setChecked(catalogue()->GetInt(kVolume, "MixerMute", 0) != 0);
  ui_->program->setText(
      QString::fromStdString(catalogue()->GetString(kVolume, "ExternalVolumeApp", kDefaultExternalVolumeApp)));
  UpdateEnables();
}

void CVolumePage::SelectCode(uint32_t code) {
  const int at = ui_->line->findData(code);
  if (at >= 0) {
    ui_->line->setCurrentIndex(at);
    LineChosen(at);
    return;
  }
  if (extra_ >= 0) ui_->line->removeItem(extra_);
  const MixerLine* line = FindLine(devices_, code);
  ui_->line->addItem(line ? QString::fromStdString(line->name) : QString(), code);
  extra_ = ui_->line->count() - 1;
  ui_->line->setCurrentIndex(extra_);
  UpdateEnables();
}

void CVolumePage::LineChosen(int index) {
  if (extra_ >= 0 && index != extra_) {
    ui_->line->removeItem(extra_);
    extra_ = -1;
  }
  SetModified();
}

uint32_t CVolumePage::selectedCode() const { return ui_->line->currentData().toUInt(); }

void CVolumePage::UpdateEnables() {
  const bool any = ui_->line->count() > 0;
  ui_->line->setEnabled(any);
  ui_->mixerMute->setEnabled(any);
  ui_->step->setEnabled(any);
  ui_->muteLevel->setEnabled(any && !ui_->mixerMute->isChecked());
  ui_->more->setEnabled(!devices_.empty());
}

void CVolumePage::OpenMixerSettings() {
  if (context().mixers) devices_ = context().mixers->Devices();  // it may have changed meanwhile
  CMixerSettingsDialog dialog(devices_, selectedCode(), this);
  if (dialog.exec() != QDialog::Accepted || FindLine(devices_, dialog.code()) == nullptr) return;
  SelectCode(dialog.code());
  SetModified();
}

void CVolumePage::Apply() {
  CatalogueAccess* c = catalogue();
  const bool line = ui_->line->count() > 0 && Changed(ui_->line);
  if (!line && !AnyChanged({ui_->step, ui_->muteLevel, ui_->mixerMute, ui_->program})) return;
  if (line) c->SetInt(kVolume, "MixerLine", static_cast<int32_t>(selectedCode()));
  if (Changed(ui_->step)) c->SetInt(kVolume, "AdjustmentStep", ScaleOfPercent(ui_->step->value()));
  if (Changed(ui_->muteLevel)) c->SetInt(kVolume, "MuteLevel", ScaleOfPercent(ui_->muteLevel->value()));
  if (Changed(ui_->mixerMute)) c->SetInt(kVolume, "MixerMute", ui_->mixerMute->isChecked());
  if (Changed(ui_->program)) {
    const std::string program = ui_->program->text().trimmed().toStdString();
    c->SetString(kVolume, "ExternalVolumeApp", program.empty() ? kDefaultExternalVolumeApp : program);
  }
  TakeBaseline();
  context().Send(kMsgReloadVolume);
}

// ---- Mixer Settings ----

CMixerSettingsDialog::CMixerSettingsDialog(const std::vector<MixerDevice>& devices, uint32_t current, QWidget* parent)
    : CBkgndDialog(parent), ui_(std::make_unique<Ui::MixerSettingsDialog>()) {
  ui_->setupUi(this);
  const auto node = [](QTreeWidgetItem* parent_node, QTreeWidget* tree, const std::string& name, uint32_t code) {
    auto* item = parent_node ? new QTreeWidgetItem(parent_node) : new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(name));
    item->setData(0, Qt::UserRole, code);
    return item;
  };
  for (const MixerDevice& device : devices) {
    QTreeWidgetItem* top = node(nullptr, ui_->tree, device.name, DeviceCode(device.number));
    for (size_t d = 0; d < device.destinations.size(); ++d) {
      const MixerLine& destination = device.destinations[d];
      QTreeWidgetItem* dest = node(top, nullptr, destination.name, DestinationCode(device.number, static_cast<int>(d)));
      for (size_t s = 0; s < destination.sources.size(); ++s) {
        node(dest, nullptr, destination.sources[s].name,
             SourceCode(device.number, static_cast<int>(d), static_cast<int>(s)));
      }
    }
  }
  ui_->tree->expandAll();
  connect(ui_->tree, &QTreeWidget::currentItemChanged, this, [this] { ui_->ok->setEnabled(code() > 0xFFFFFF); });
  connect(ui_->tree, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (code() > 0xFFFFFF) accept();
  });
  connect(ui_->ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &QDialog::reject);
  ui_->ok->setEnabled(false);
  if (Select(current)) {
    QFont bold = ui_->tree->currentItem()->font(0);
    bold.setBold(true);
    ui_->tree->currentItem()->setFont(0, bold);
  }
}

CMixerSettingsDialog::~CMixerSettingsDialog() = default;

bool CMixerSettingsDialog::Select(uint32_t code) {
  for (QTreeWidgetItemIterator it(ui_->tree); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole).toUInt() == code) {
      ui_->tree->setCurrentItem(*it);
      ui_->tree->scrollToItem(*it);
      return true;
    }
  }
  return false;
}

uint32_t CMixerSettingsDialog::code() const {
  const QTreeWidgetItem* item = ui_->tree->currentItem();
  return item ? item->data(0, Qt::UserRole).toUInt() : 0;
}

std::string CMixerSettingsDialog::name() const {
  const QTreeWidgetItem* item = ui_->tree->currentItem();
  return item ? item->text(0).toStdString() : "";
}

}  // namespace tunebay::dialogs
