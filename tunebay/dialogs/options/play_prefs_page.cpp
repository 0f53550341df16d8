#include "tunebay/dialogs/options/play_prefs_page.h"

#include "tunebay/catalogue_access.h"
#include "tunebay/dialogs/stored_values.h"
#include "tunebay/dialogs/titles/disc_copy.h"
#include "tunebay/dialogs/titles/play_list_dialog.h"
#include "tunebay/message_box.h"
#include "tunebay/player_wnd.h"
#include "ui_play_prefs_page.h"

namespace tunebay::dialogs {

namespace {

constexpr char kGeneral[] = "General";

PlayPreferences ReadGeneralSet(CatalogueAccess* catalogue) {
  PlayPreferences p;
  p.auto_start = catalogue->GetInt(kGeneral, "AutoStart", 1);
  p.continuous = catalogue->GetInt(kGeneral, "ContinuousPlay", 0);
  p.random = catalogue->GetInt(kGeneral, "RandomPlay", 0);
  p.recall_pos = catalogue->GetInt(kGeneral, "RecallPos", 1);
  p.eject_at_end = catalogue->GetInt(kGeneral, "EjectAtEnd", 0);
  p.recall_hours = catalogue->GetInt(kGeneral, "RecallHours", 2);
  return p;
}

PlayPreferences ReadDiscSet(CatalogueAccess* catalogue, uint32_t disc, const PlayPreferences& general) {
  PlayPreferences p;
  p.auto_start = catalogue->GetDiscInt(disc, "AutoStart", general.auto_start);
  p.continuous = catalogue->GetDiscInt(disc, "ContinuousPlay", general.continuous);
  p.random = catalogue->GetDiscInt(disc, "RandomPlay", general.random);
  p.recall_pos = catalogue->GetDiscInt(disc, "RecallPos", 1);
  p.eject_at_end = catalogue->GetDiscInt(disc, "EjectAtEnd", general.eject_at_end);
  p.recall_hours = catalogue->GetDiscInt(disc, "RecallHours", 2);
  return p;
}

// Writes the values of p that differ from what was read.
template <typename Write>
void WriteSet(const PlayPreferences& p, const PlayPreferences& loaded, Write write) {
  const auto changed = [&write](const char* key, int value, int was) {
    if (value != was) write(key, value);
  };
  changed("AutoStart", p.auto_start, loaded.auto_start);
  changed("ContinuousPlay", p.continuous, loaded.continuous);
  changed("RandomPlay", p.random, loaded.random);
  changed("RecallPos", p.recall_pos, loaded.recall_pos);
  changed("EjectAtEnd", p.eject_at_end, loaded.eject_at_end);
  changed("RecallHours", p.recall_hours, loaded.recall_hours);
}

}  // namespace

bool ValuesDiffer(const PlayPreferences& a, const PlayPreferences& b) {
  return a.auto_start != b.auto_start || a.continuous != b.continuous || a.random != b.random ||
         a.recall_pos != b.recall_pos || a.eject_at_end != b.eject_at_end || a.recall_hours != b.recall_hours;
}

CPlayPrefsPage::CPlayPrefsPage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::PlayPrefsPage>()) {
  ui_->setupUi(this);
  Load();
  for (QCheckBox* box : {static_cast<QCheckBox*>(ui_->continuousPlay), static_cast<QCheckBox*>(ui_->randomPlay),
                         static_cast<QCheckBox*>(ui_->autoStart), static_cast<QCheckBox*>(ui_->recallPos),
                         static_cast<QCheckBox*>(ui_->ejectAtEnd)}) {
    connect(box, &QCheckBox::toggled, this, [this] {
      MarkSetChanged();
      UpdateEnables();
    });
  }
  connect(ui_->recallHours, &QSpinBox::valueChanged, this, [this] { MarkSetChanged(); });
  connect(ui_->stopOnExit, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) ui_->ejectOnExit->setChecked(false);
    SetModified();
  });
  connect(ui_->ejectOnExit, &QCheckBox::toggled, this, [this](bool on) {
    if (on) ui_->stopOnExit->setChecked(true);
    SetModified();
  });
  connect(ui_->exitNoDisc, &QCheckBox::toggled, this, [this] {
    UpdateEnables();
    SetModified();
  });
  connect(ui_->exitNoDiscSecs, &QSpinBox::valueChanged, this, [this] { SetModified(); });
  connect(ui_->editFor, &QComboBox::activated, this, &CPlayPrefsPage::SelectSet);
  connect(ui_->playList, &QPushButton::clicked, this, &CPlayPrefsPage::EditPlayList);
  TakeBaseline();
}

CPlayPrefsPage::~CPlayPrefsPage() = default;

void CPlayPrefsPage::Load() {
  filling_ = true;
  ui_->stopOnExit->setChecked(catalogue()->GetInt(kGeneral, "StopOnExit", 1) != 0);
  ui_->ejectOnExit->setChecked(catalogue()->GetInt(kGeneral, "EjectOnExit", 0) != 0);
  ui_->exitNoDisc->setChecked(catalogue()->GetInt(kGeneral, "ExitNoDisc", 0) != 0);
  SetSpinValue(ui_->exitNoDiscSecs, catalogue()->GetInt(kGeneral, "ExitNoDiscSecs", 60), 60);
  sets_[0] = ReadGeneralSet(catalogue());
  CPlayerWnd* engine = context().engine;
  disc_loaded_ = engine != nullptr && engine->state() != kStateNotReady;
  ui_->editFor->clear();
  ui_->editFor->addItem("All discs");
  if (disc_loaded_) {
    disc_id_ = engine->disc().table.disc_id;
    sets_[1] = ReadDiscSet(catalogue(), disc_id_, sets_[0]);
    ui_->editFor->addItem("This disc only");
    play_list_.assign(engine->playList(), engine->playList() + engine->playListCount());
  }
  ui_->playList->setEnabled(disc_loaded_);
  for (PlayPreferences& set : sets_) {
    set.recall_hours = InRangeOr(set.recall_hours, ui_->recallHours->minimum(), ui_->recallHours->maximum(), 2);
  }
  loaded_sets_ = sets_;
  ui_->editFor->setCurrentIndex(0);
  ShowSet(0);
  filling_ = false;
}

void CPlayPrefsPage::ShowSet(int index) {
  const bool was_filling = filling_;
  filling_ = true;
  shown_set_ = index;
  const PlayPreferences& p = sets_[index];
  ui_->continuousPlay->setChecked(p.continuous != 0);
  ui_->randomPlay->setChecked(p.random != 0);
  ui_->autoStart->setChecked(p.auto_start != 0);
  ui_->recallPos->setChecked(p.recall_pos != 0);
  ui_->recallHours->setValue(p.recall_hours);
  ui_->ejectAtEnd->setChecked(p.eject_at_end != 0);
  UpdateEnables();
  filling_ = was_filling;
}

bool CPlayPrefsPage::StoreFields() {
  // A value typed but not yet taken by the spin box counts too.
  for (QSpinBox* spin : {ui_->recallHours, ui_->exitNoDiscSecs}) {
    bool ok = false;
    const int typed = spin->cleanText().toInt(&ok);
    if (spin->isEnabled() && (!ok || typed < spin->minimum() || typed > spin->maximum())) {
      PlayerMessageBox(0, "Please enter an integer between " + std::to_string(spin->minimum()) + " and " +
                              std::to_string(spin->maximum()) + ".");
      spin->setFocus();
      spin->selectAll();
      return false;
    }
  }
  PlayPreferences& p = sets_[shown_set_];
  p.continuous = ui_->continuousPlay->isChecked();
  p.random = ui_->randomPlay->isChecked();
  p.auto_start = ui_->autoStart->isChecked();
  p.recall_pos = ui_->recallPos->isChecked();
  p.recall_hours = ui_->recallHours->value();
  p.eject_at_end = ui_->ejectAtEnd->isChecked();
  return true;
}

void CPlayPrefsPage::SelectSet(int index) {
  if (index == shown_set_) return;
  if (!StoreFields()) {
    ui_->editFor->setCurrentIndex(shown_set_);
    return;
  }
  ShowSet(index);
}

void CPlayPrefsPage::MarkSetChanged() {
  if (filling_) return;
  sets_[shown_set_].changed = true;
  SetModified();
}

void CPlayPrefsPage::UpdateEnables() {
  ui_->recallHours->setEnabled(ui_->recallPos->isChecked());
  ui_->hoursLabel->setEnabled(ui_->recallPos->isChecked());
  ui_->exitNoDiscSecs->setEnabled(ui_->exitNoDisc->isChecked());
  ui_->secondsLabel->setEnabled(ui_->exitNoDisc->isChecked());
}

void CPlayPrefsPage::TakePlayList(std::vector<int> list) {
  if (list.size() > static_cast<size_t>(kPageMaxPlayList)) list.resize(kPageMaxPlayList);
  if (list == play_list_) return;
  play_list_ = std::move(list);
  play_list_changed_ = true;
  SetModified();
}

void CPlayPrefsPage::EditPlayList() {
  if (!disc_loaded_) return;
  CPlayListDialog dialog(CopyDisc(*context().engine), play_list_, this);
  if (dialog.exec() == QDialog::Accepted) TakePlayList(dialog.result());
}

void CPlayPrefsPage::Apply() {
  StoreFields();
  const bool general = sets_[0].changed && ValuesDiffer(sets_[0], loaded_sets_[0]);
  const bool disc = disc_loaded_ && sets_[1].changed && ValuesDiffer(sets_[1], loaded_sets_[1]);
  const bool exit_rules = AnyChanged({ui_->stopOnExit, ui_->ejectOnExit, ui_->exitNoDisc, ui_->exitNoDiscSecs});
  if (!general && !disc && !exit_rules && !(play_list_changed_ && disc_loaded_)) return;
  CatalogueAccess* c = catalogue();
  if (general) {
    WriteSet(sets_[0], loaded_sets_[0], [c](const char* key, int value) { c->SetInt(kGeneral, key, value); });
  }
  if (disc) {
    WriteSet(sets_[1], loaded_sets_[1],
             [c, this](const char* key, int value) { c->SetDiscInt(disc_id_, key, value); });
  }
  if (Changed(ui_->stopOnExit)) c->SetInt(kGeneral, "StopOnExit", ui_->stopOnExit->isChecked());
  if (Changed(ui_->ejectOnExit)) c->SetInt(kGeneral, "EjectOnExit", ui_->ejectOnExit->isChecked());
  if (Changed(ui_->exitNoDisc)) c->SetInt(kGeneral, "ExitNoDisc", ui_->exitNoDisc->isChecked());
  if (Changed(ui_->exitNoDiscSecs)) c->SetInt(kGeneral, "ExitNoDiscSecs", ui_->exitNoDiscSecs->value());
  if (play_list_changed_ && disc_loaded_ &&
      FAILED(c->SetDiscIntList(disc_id_, "PlayList", static_cast<int>(play_list_.size()), play_list_.data()))) {
    PlayerMessageBox(0,
                     "The play list is too long to be stored (at most 222 entries); the disc keeps its previous "
                     "play list.");
  }
  sets_[0].changed = sets_[1].changed = false;
  loaded_sets_ = sets_;
  TakeBaseline();
  context().Send(kMsgReloadPlayPrefs);
}

}  // namespace tunebay::dialogs
