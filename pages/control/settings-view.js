// The settings view: the controls of the settings table (with the global shortcut and the
// remembering of the settings), the start-at-login switch and the message file.
import { invoke } from "./event-9h3ri8hZ.js";
import { sendConfig } from "./display-config-Y7Vdq8As.js";
import { byId, isOn, setSwitch } from "./dom-0x7p5zw1.js";
import { appendRow, listChanged } from "./messages-view-4vCA_2X8.js";
import { followRunning, isRunning } from "./power-Hn3vK8aD.js";
import { wireScreenChoice } from "./screen-choice-Kq3vT8wN.js";
import { forgetRemembered, saveRemembered } from "./settings-store-Tz5wLr2e.js";
import { SETTINGS, readSetting, watchSetting, writeSetting } from "./settings-table-Qm4cT7bs.js";
import { appendMessage, messages } from "./store-yu5JF294.js";

// Each change is asked for once the one before it has answered: the facility runs its calls on
// worker threads, and two quick clicks must leave the entry as the last one said.
let autostartChanges = Promise.resolve();

function toggleAutostart(switchEl) {
  const on = !isOn(switchEl);
  setSwitch(switchEl, on);
  autostartChanges = autostartChanges.then(async () => {
    try {
      await invoke(on ? "plugin:autostart|enable" : "plugin:autostart|disable");
    } catch (error) {
      console.error("autostart toggle failed", error);
    }
  });
}

const counted = (n, one, many) => (n === 1 ? `1 ${one}` : `${n} ${many}`);

function showTransferStatus(text, failed = false) {
  const status = byId("transfer-status");
  status.textContent = text;
  status.classList.toggle("failed", failed);
}

// The file is chosen in the system's dialog and written by the native side.
async function exportMessages() {
  try {
    const result = await invoke("plugin:messages|export", { texts: messages.map((m) => m.text) });
    if (result === null) return;
    showTransferStatus(counted(result.count, "message exporté", "messages exportés"));
  } catch (error) {
    showTransferStatus(String(error), true);
  }
}

// Appends the file's messages that the list does not hold yet, active.
async function importMessages() {
  try {
    const texts = await invoke("plugin:messages|import");
    if (texts === null) return;
    const known = new Set(messages.map((m) => m.text.trim()));
    const added = [];
    for (const text of texts) {
      if (known.has(text)) continue;
      known.add(text);
      added.push(text);
    }
    for (const text of added) appendRow(appendMessage(text, true));
    if (added.length > 0) listChanged();
    showTransferStatus(
      added.length === 0
        ? "Aucun nouveau message"
        : counted(added.length, "message ajouté", "messages ajoutés"),
    );
  } catch (error) {
    showTransferStatus(String(error), true);
  }
}

const settingNamed = (name) => SETTINGS.find((setting) => setting.name === name);
const remembering = () => readSetting(settingNamed("rememberSettings"));

function remember() {
  const values = {};
  for (const setting of SETTINGS) values[setting.name] = readSetting(setting);
  saveRemembered(values, isRunning());
}

// Asks the native side to hold the field's combination; "indisponible" under the field when the
// system refuses it (the previous one is released either way).
export async function holdShortcut() {
  const shortcut = readSetting(settingNamed("pauseShortcut"));
  let held = false;
  try {
    ({ held } = await invoke("plugin:power|set_shortcut", { shortcut }));
  } catch (error) {
    console.error("[quilmara] shortcut not set:", error);
  }
  if (!held) console.warn(`[quilmara] shortcut ${shortcut} unavailable`);
  byId("pause-shortcut-status").textContent = held ? "" : "indisponible";
}

function settingChanged(setting) {
  if (setting.inConfig) sendConfig();
  if (setting.name === "pauseShortcut") holdShortcut();
  if (remembering()) {
    remember();
  } else if (setting.name === "rememberSettings") {
    forgetRemembered();
  }
}

// Puts each setting's remembered value, else its initial one, into its control, and follows
// every change.
function wireSettings(remembered) {
  for (const setting of SETTINGS) {
    const value = setting.name in remembered ? remembered[setting.name] : setting.initial;
    writeSetting(setting, value);
    watchSetting(setting, () => settingChanged(setting));
  }
  followRunning(() => {
    if (remembering()) remember();
  });
}

export function wireSettingsView(remembered = {}) {
  wireSettings(remembered);
  wireScreenChoice();

  const autostartEl = byId("autostart");
  invoke("plugin:autostart|is_enabled").then(
    (enabled) => setSwitch(autostartEl, enabled === true),
    () => {},
  );
  autostartEl.addEventListener("click", () => toggleAutostart(autostartEl));

  byId("export-msgs").addEventListener("click", exportMessages);
  byId("import-msgs").addEventListener("click", importMessages);
}
