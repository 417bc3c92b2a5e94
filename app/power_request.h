// What a handle outside the control page asks of its power switch.
#pragma once

namespace app {

enum class PowerRequest { Toggle, Pause, Resume };

}  // namespace app
