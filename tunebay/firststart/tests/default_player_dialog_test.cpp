// The default-player question: the dialog as the person sees it, and what
// each answer leaves in the registry and on the desktop.
#include "tunebay/firststart/default_player_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "tests/private_home.h"
#include "tunebay/registry_settings.h"
#include "tunelib/kit/shell/shell_integration.h"

namespace tunebay {
namespace {

// Answers the next modal dialog; *shown tells whether one came.
void AnswerNextDialog(bool yes, bool do_not_ask, bool* shown, QString* text = nullptr) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<CDefaultPlayerDlg*>(QApplication::activeModalWidget());
    *shown = dialog != nullptr;
    if (!dialog) return;
    if (text) *text = dialog->findChild<QLabel*>("question")->text();
    dialog->findChild<QCheckBox*>("dontAsk")->setChecked(do_not_ask);
    dialog->findChild<QPushButton*>(yes ? "yes" : "no")->click();
  });
}

TEST(DefaultPlayerQuestion, EachAnswerLeavesItsSettings) {
  const struct {
    bool yes, do_not_ask;
    int check_if_default, def_player;  // -1: not written
    bool is_default;
  } cases[] = {
      {true, false, 1, 0, true},
      {true, true, 1, 0, true},  // Yes always keeps asking on, as the box only goes with No
      {false, true, 0, -1, false},
      {false, false, -1, -1, false},
  };
  for (const auto& c : cases) {
    PrivateHome home;
    SetRegistryInt("General", "DefPlayer", 2);
    bool shown = false;
    QString text;
    AnswerNextDialog(c.yes, c.do_not_ask, &shown, &text);
    AskDefaultPlayerAtStart();
    ASSERT_TRUE(shown);
    EXPECT_EQ(text,
              "Tunebay is not currently your default CD player. Would you like to make it your default CD player?\n"
              "If you are unsure, click Yes.");
    EXPECT_EQ(GetRegistryInt("General", "CheckIfDefault", -1), c.check_if_default);
    EXPECT_EQ(GetRegistryInt("General", "DefPlayer", -1), c.def_player == -1 ? 2 : c.def_player);
    EXPECT_EQ(IsDefaultCdPlayer(), c.is_default);
  }
}

TEST(DefaultPlayerQuestion, IsNotAskedOfTheDefaultPlayer) {
  PrivateHome home;
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  bool shown = false;
  AnswerNextDialog(false, true, &shown);
  AskDefaultPlayerAtStart();
  QApplication::processEvents();
  EXPECT_FALSE(shown);
  EXPECT_EQ(GetRegistryInt("General", "CheckIfDefault", -1), -1);
}

}  // namespace
}  // namespace tunebay
