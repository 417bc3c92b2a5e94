// Whether a scheduled flash may be shown now is decided on the native side, which knows the
// local time, what window is in front and what the system says of the user's session (away,
// locked, not to be disturbed). It is asked once per scheduled flash, as the session is always
// looked at; the answer comes within milliseconds. Test flashes never ask.
import { invoke } from "../shared/event.js";

export async function mayShowScheduledFlash(config) {
  try {
    const answer = await invoke("plugin:overlay|may_flash", {
      pauseInFullScreen: config.pauseInFullScreen === true,
      activeHours:
        config.activeHours === true
          ? { from: config.activeHoursFrom, to: config.activeHoursTo, days: config.activeDays }
          : null,
      idleMinutes: config.pauseWhenIdle === true ? config.idleMinutes : null,
      // On unless the control page said otherwise.
      respectDoNotDisturb: config.respectDoNotDisturb !== false,
    });
    return answer === true;
  } catch (error) {
    // Without an answer the program flashes as it would without these settings.
    console.error("flash gate failed", error);
    return true;
  }
}
