// Whether a scheduled flash may be shown now is decided on the native side, which knows the
// local time and what window is in front. It is asked once per scheduled flash while a setting
// restricts flashes (the full-screen pause or the active hours); with both off nothing is asked
// and the flash starts at once. Test flashes never ask.
import { invoke } from "../shared/event.js";

export const restrictsFlashes = (config) =>
  config.pauseInFullScreen === true || config.activeHours === true;

export async function mayShowScheduledFlash(config) {
  try {
    const answer = await invoke("plugin:overlay|may_flash", {
      pauseInFullScreen: config.pauseInFullScreen === true,
      activeHours:
        config.activeHours === true
          ? { from: config.activeHoursFrom, to: config.activeHoursTo, days: config.activeDays }
          : null,
    });
    return answer === true;
  } catch (error) {
    // Without an answer the program flashes as it would without these settings.
    console.error("flash gate failed", error);
    return true;
  }
}
