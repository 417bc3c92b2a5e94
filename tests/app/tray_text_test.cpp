// What the tray's tooltip says for each state of flashing, and for each reason a flash is held.
#include <gtest/gtest.h>

#include <string>

#include "app/flash_gate.h"
#include "app/power.h"

namespace {

using app::FlashHold;

// Rows pair the flashing switch and a hold reason with the exact tooltip text. One loop turns each
// hold into its key with holdKey, passes it to trayTooltip and compares the result.
struct TooltipCase {
  bool running;
  FlashHold hold;
  const char* text;
};

TEST(TrayTooltip, SaysWhyFlashingWaitsOnlyWhileItIsOn) {
  // With running false, Idle must give the same paused text as None: a hold reason shows only
  // while flashing is on.
  const TooltipCase cases[] = {
      {false, FlashHold::None, "Quilmara — en pause"},
      {false, FlashHold::Idle, "Quilmara — en pause"},
      {true, FlashHold::None, "Quilmara — actif"},
      {true, FlashHold::Idle, "Quilmara — en attente : inactif"},
      {true, FlashHold::Locked, "Quilmara — en attente : écran verrouillé"},
      {true, FlashHold::DoNotDisturb, "Quilmara — en attente : ne pas déranger"},
      {true, FlashHold::OutsideHours, "Quilmara — en attente : hors des plages horaires"},
      {true, FlashHold::FullScreen, "Quilmara — en attente : plein écran"},
  };
  for (const TooltipCase& c : cases) {
    EXPECT_EQ(app::trayTooltip(nullptr, c.running, app::holdKey(c.hold)), c.text)
        << c.running << ' ' << static_cast<int>(c.hold);
  }
}

}  // namespace
