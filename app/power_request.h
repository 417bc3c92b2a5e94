// What a handle outside the control page asks of its power switch.
#pragma once

namespace shell {

enum class PowerRequest { Toggle, Pause, Resume };

}  // namespace shell
