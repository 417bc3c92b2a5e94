// On a desktop that shows no tray icons the window cannot hide in the tray; the settings view
// says why it stays open, and how such a desktop gets them. The native side decides when.
import { invoke, listen } from "../shared/event.js";
import { byId } from "./dom.js";

const show = (missing) => {
  byId("tray-note").hidden = missing !== true;
};

// Listens first, so that a change while the answer travels is not lost.
export async function followTray() {
  try {
    await listen("qmr-tray", (event) => show(event.payload?.missing));
    show(await invoke("plugin:tray|missing"));
  } catch (error) {
    console.error("[quilmara] tray not followed:", error);
  }
}
