// Which first-start window the player's start-up shows: the wizard while
// "RunWizard" is set or "/wizard" is given (and then never the question),
// else the default-player question while "CheckIfDefault" is set.
#include <gtest/gtest.h>

#include "tests/private_home.h"
#include "tunebay/player_app.h"
#include "tunebay/registry_settings.h"
#include "tunebay/tests/message_capture.h"

namespace tunebay {
namespace {

TEST(StartOrder, WizardOrQuestion) {
  const struct {
    const char* name;
    bool wizard_flag;
    int run_wizard, check_if_default;  // -1: not set
    bool wizard_finishes;
    bool wizard_runs, question_asked;
    int run_wizard_after;
  } cases[] = {
      {"first start", false, -1, -1, true, true, false, 0},
      {"wizard cancelled", false, -1, -1, false, true, false, -1},
      {"/wizard on a later start", true, 0, 1, true, true, false, 0},
      {"later start", false, 0, -1, true, false, true, 0},
      {"later start, not asking", false, 0, 0, true, false, false, 0},
  };
  for (const auto& c : cases) {
    PrivateHome home;
    testing::MessageCapture messages;  // the catalogue open after them fails quietly
    if (c.run_wizard >= 0) SetRegistryInt("General", "RunWizard", c.run_wizard);
    if (c.check_if_default >= 0) SetRegistryInt("General", "CheckIfDefault", c.check_if_default);
    bool wizard_ran = false, asked = false;
    StartHooks hooks;
    hooks.run_wizard = [&] {
      wizard_ran = true;
      return c.wizard_finishes;
    };
    hooks.ask_default_player = [&] { asked = true; };
    CommandLine line;
    line.wizard = c.wizard_flag;
    const auto clock = MakeSystemClock();
    PlayerApplication player(line, clock.get(), std::move(hooks), home.Path("instance").toStdString());
    EXPECT_FALSE(player.Start()) << c.name;
    player.Exit();
    EXPECT_EQ(wizard_ran, c.wizard_runs) << c.name;
    EXPECT_EQ(asked, c.question_asked) << c.name;
    // Finished or cancelled, the player goes on to open its catalogue.
    ASSERT_FALSE(messages.Texts().empty()) << c.name;
    EXPECT_EQ(messages.Texts()[0].rfind("Could not open database:", 0), 0u) << c.name;
    EXPECT_EQ(GetRegistryInt("General", "RunWizard", -1), c.run_wizard_after) << c.name;
  }
}

}  // namespace
}  // namespace tunebay
