// Start-up of the control page: loads the message list, wires both views and the dialog, sends
// the first display configuration and starts the self-update routine.
import { wireDeleteDialog } from "./delete-dialog.js";
import { sendConfig } from "./display-config.js";
import { byId } from "./dom.js";
import { loadLanguage } from "./language.js";
import { showMessages, wireMessagesView } from "./messages-view.js";
import {
  followHold,
  followOverlay,
  listenForPowerRequests,
  stateToRestore,
  switchPower,
  wirePower,
} from "./power.js";
import { runSelfUpdate } from "./self-update.js";
import { loadCurrent, loadRemembered } from "./settings-store.js";
import { holdShortcut, wireSettingsView } from "./settings-view.js";
import { loadMessages } from "./store.js";
import { followTray } from "./tray-note.js";

function showView(id) {
  for (const view of document.querySelectorAll(".view")) {
    view.classList.toggle("is-active", view.id === id);
  }
}

async function start() {
  // First the language: a first start's list is in it.
  await loadLanguage();
  const [, restored] = await Promise.all([loadMessages(), stateToRestore()]);
  const remembered = loadRemembered();
  // A page that comes back after its renderer ended takes the settings it had, remembered or not.
  const settings = (restored !== null ? loadCurrent() : null) ?? remembered;
  wireDeleteDialog();
  wireMessagesView();
  wirePower();
  wireSettingsView(settings?.settings);
  byId("to-settings").addEventListener("click", () => showView("view-settings"));
  byId("to-messages").addEventListener("click", () => showView("view-messages"));

  followOverlay();
  followHold();
  showMessages();
  sendConfig();
  // Flashing that was on before the page's renderer ended goes on; at a start, flashing that was
  // on when the settings were last remembered.
  if (restored ?? remembered?.running) switchPower(true);
  runSelfUpdate();
  console.log("[quilmara] control ready · backend online");
  holdShortcut();
  listenForPowerRequests();
  followTray();
}

start();
