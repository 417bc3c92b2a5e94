// The settings view: the controls of the settings table (with the global shortcut and the
// remembering of the settings), the start-at-login switch and the message file.
import { invoke } from "../shared/event.js";
import { sendConfig } from "./display-config.js";
import { byId, isOn, setSwitch, showRowNote } from "./dom.js";
import { appendRows, listChanged } from "./messages-view.js";
import { followRunning, isRunning } from "./power.js";
import { wireScreenChoice } from "./screen-choice.js";
import { forgetRemembered, keepCurrent, saveRemembered } from "./settings-store.js";
import { settingValue, settingValues, takeAll, takeChange } from "./setting-values.js";
import { SETTINGS, watchSetting, writeSetting } from "./settings-table.js";
import {
  CAP_TEXT,
  MAX_TEXT_CHARS,
  appendMessages,
  isTooLong,
  makeRecord,
  messages,
  roomFor,
  sameTextKey,
} from "./store.js";

// Each change is asked for once the one before it has answered: the facility runs its calls on
// worker threads, and two quick clicks must leave the entry as the last one said.
let autostartChanges = Promise.resolve();
let autostartClicks = 0;

function showAutostartNote(switchEl, text) {
  showRowNote(switchEl.closest(".row"), text);
}

// A change that fails leaves the switch as the system really has it, and says why.
function toggleAutostart(switchEl) {
  const on = !isOn(switchEl);
  const click = ++autostartClicks;
  setSwitch(switchEl, on);
  autostartChanges = autostartChanges.then(async () => {
    try {
      await invoke(on ? "plugin:autostart|enable" : "plugin:autostart|disable");
      if (click === autostartClicks) showAutostartNote(switchEl, "");
    } catch (error) {
      console.error("autostart toggle failed", error);
      let real = !on;
      try {
        real = (await invoke("plugin:autostart|is_enabled")) === true;
      } catch {
        // The state before the click is the best guess left.
      }
      if (click !== autostartClicks) return; // a later click decides what the switch shows
      setSwitch(switchEl, real);
      showAutostartNote(
        switchEl,
        on
          ? "Impossible d'activer le démarrage à la connexion : l'entrée de démarrage n'a pas pu être écrite."
          : "Impossible de désactiver le démarrage à la connexion : l'entrée de démarrage n'a pas pu être supprimée.",
      );
    }
  });
}

const counted = (n, one, many) => (n === 1 ? `1 ${one}` : `${n} ${many}`);

// The message file's commands fail with French texts about the file, which begin so; any other
// failure (the command channel's own, in English) is told in French, its text on the console.
function transferFault(error) {
  const text = String(error);
  if (/^(Ce|Le) fichier /.test(text)) return text;
  console.error("[quilmara] message file command failed:", text);
  return "L'opération n'a pas pu aboutir : le programme a refusé la demande.";
}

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
    showTransferStatus(transferFault(error), true);
  }
}

// Appends, active and in one batch, the file's messages that the list does not hold yet, as
// many as fit under the list's cap; those over a message's cap are counted, not added.
async function importMessages() {
  try {
    const texts = await invoke("plugin:messages|import");
    if (texts === null) return;
    const known = new Set(messages.map((m) => sameTextKey(m.text)));
    const fresh = [];
    let tooLong = 0;
    for (const text of texts) {
      const key = sameTextKey(text);
      if (known.has(key)) continue;
      known.add(key);
      if (isTooLong(text)) ++tooLong;
      else fresh.push(makeRecord(text, true));
    }
    const added = fresh.slice(0, roomFor(fresh));
    appendMessages(added);
    appendRows(added);
    const fault = added.length > 0 ? listChanged() : null;
    if (fault !== null) {
      showTransferStatus(fault, true);
      return;
    }
    showTransferStatus(importOutcome(added.length, fresh.length - added.length, tooLong));
  } catch (error) {
    showTransferStatus(transferFault(error), true);
  }
}

function importOutcome(added, leftOut, tooLong) {
  const addedText =
    added === 0 ? "Aucun message ajouté" : counted(added, "message ajouté", "messages ajoutés");
  if (leftOut === 0 && tooLong === 0) return added === 0 ? "Aucun nouveau message" : addedText;
  const parts = [addedText];
  if (tooLong > 0) {
    const long = counted(tooLong, "trop long laissé de côté", "trop longs laissés de côté");
    parts.push(`${long} (${MAX_TEXT_CHARS} caractères au plus)`);
  }
  if (leftOut > 0) {
    const left = counted(leftOut, "laissé de côté", "laissés de côté");
    parts.push(`${left} : la liste est limitée à ${CAP_TEXT}`);
  }
  return parts.join(", ") + ".";
}

const settingNamed = (name) => SETTINGS.find((setting) => setting.name === name);
const remembering = () => settingValue(settingNamed("rememberSettings"));

function remember() {
  saveRemembered(settingValues(), isRunning());
}

// Asks the native side to hold the field's combination; "indisponible" under the field when the
// system refuses it (the previous one is released either way).
export async function holdShortcut() {
  const shortcut = settingValue(settingNamed("pauseShortcut"));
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
  if (!takeChange(setting)) return;
  keepCurrent(settingValues());
  if (setting.inConfig) sendConfig();
  if (setting.name === "pauseShortcut") holdShortcut();
  if (remembering()) {
    remember();
  } else if (setting.name === "rememberSettings") {
    forgetRemembered();
  }
}

// Puts each setting's given value, else its initial one, into its control, and follows every
// change.
function wireSettings(given) {
  for (const setting of SETTINGS) {
    const value = setting.name in given ? given[setting.name] : setting.initial;
    writeSetting(setting, value);
    watchSetting(setting, () => settingChanged(setting));
  }
  takeAll();
  keepCurrent(settingValues());
  followRunning(() => {
    if (remembering()) remember();
  });
}

// `given`: the settings remembered, or those the page had before its renderer ended.
export function wireSettingsView(given = {}) {
  wireSettings(given);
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
