// Start-up of the control page: loads the message list, wires both views and the dialog, sends
// the first display configuration and starts the self-update routine.
import { wireDeleteDialog } from "./delete-dialog.js";
import { sendConfig } from "./display-config.js";
import { byId } from "./dom.js";
import { showMessages, wireMessagesView } from "./messages-view.js";
import { listenForPowerRequests, switchPower, wirePower } from "./power.js";
import { runSelfUpdate } from "./self-update.js";
import { loadRemembered } from "./settings-store.js";
import { holdShortcut, wireSettingsView } from "./settings-view.js";
import { loadMessages } from "./store.js";

function showView(id) {
  for (const view of document.querySelectorAll(".view")) {
    view.classList.toggle("is-active", view.id === id);
  }
}

async function start() {
  await loadMessages();
  const remembered = loadRemembered();
  wireDeleteDialog();
  wireMessagesView();
  wirePower();
  wireSettingsView(remembered?.settings);
  byId("to-settings").addEventListener("click", () => showView("view-settings"));
  byId("to-messages").addEventListener("click", () => showView("view-messages"));

  showMessages();
  sendConfig();
  // Flashing that was on when the settings were last remembered goes on.
  if (remembered?.running) switchPower(true);
  runSelfUpdate();
  console.log("[quilmara] control ready · backend online");
  holdShortcut();
  listenForPowerRequests();
}

start();
