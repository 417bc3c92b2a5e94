// The self-update routine the control page runs once at every start.
import { Channel, invoke } from "../shared/event.js";

// How a build whose installation belongs to the system's package manager refuses to install; it
// refuses before fetching any byte of the installer.
const PACKAGE_MANAGED = "This installation is updated through the system's package manager";

// Asks for a newer signed release and has it downloaded, verified and installed. On Windows the
// program ends while the installer starts, so the last line shows only where it does not.
export async function runSelfUpdate() {
  try {
    const update = await invoke("plugin:updater|check", {});
    if (update === null) return;
    console.log("[quilmara] update " + update.currentVersion + " → " + update.version);
    try {
      await invoke("plugin:updater|download_and_install", {
        rid: update.rid,
        onEvent: new Channel(),
      });
    } catch (error) {
      if (!String(error).startsWith(PACKAGE_MANAGED)) throw error;
      console.log(
        "[quilmara] version " + update.version +
          " is available — install it with the system's package manager",
      );
      return;
    }
    console.log("[quilmara] update installed — applies on next launch");
  } catch (error) {
    console.warn("[quilmara] update check skipped:", error);
  }
}
