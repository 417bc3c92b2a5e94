// The settings view: the controls of the settings table (with the global shortcut and the
// remembering of the settings), the start-at-login switch and the message file.
import { invoke } from "../shared/event.js";
import { sendConfig } from "./display-config.js";
import { byId, isOn, setSwitch, showRowNote } from "./dom.js";
import { followLanguage, formatNumber, showText, t } from "./i18n.js";
import { wireLanguageChoice } from "./language.js";
import { appendRows, listChanged } from "./messages-view.js";
import { followRunning, isRunning } from "./power.js";
import { wireScreenChoice } from "./screen-choice.js";
import { forgetRemembered, keepCurrent, saveRemembered } from "./settings-store.js";
import { settingValue, settingValues, takeAll, takeChange } from "./setting-values.js";
import { SETTINGS, watchSetting, writeSetting } from "./settings-table.js";
import {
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

function showAutostartNote(switchEl, render) {
  showRowNote(switchEl.closest(".row"), render);
}

// A change that fails leaves the switch as the system really has it, and says why.
function toggleAutostart(switchEl) {
  const on = !isOn(switchEl);
  const click = ++autostartClicks;
  setSwitch(switchEl, on);
  autostartChanges = autostartChanges.then(async () => {
    try {
      await invoke(on ? "plugin:autostart|enable" : "plugin:autostart|disable");
      if (click === autostartClicks) showAutostartNote(switchEl, null);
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
      const why = on ? "settings.autostart.enableFailed" : "settings.autostart.disableFailed";
      showAutostartNote(switchEl, () => t(why));
    }
  });
}

// The message file's commands fail with texts about the file in the page's language (the native
// side reads the same catalogue); any other failure (the command channel's own, in English) is
// told in the page's language, its text on the console.
function transferFault(error) {
  const text = String(error);
  const fileTexts = [
    "file.notRead",
    "file.notSaved",
    "file.import.notAList",
    "file.import.tooLarge",
    "file.import.notText",
    "file.import.notUtf8",
    "file.import.empty",
  ].map((key) => t(key, { reason: "" }));
  if (fileTexts.some((fileText) => text.startsWith(fileText))) return () => text;
  console.error("[quilmara] message file command failed:", text);
  return () => t("transfer.refused");
}

// render() gives the text in the page's language.
function showTransferStatus(render, failed = false) {
  const status = byId("transfer-status");
  showText(status, render);
  status.classList.toggle("failed", failed);
}

// The file is chosen in the system's dialog and written by the native side.
async function exportMessages() {
  try {
    const result = await invoke("plugin:messages|export", { texts: messages.map((m) => m.text) });
    if (result === null) return;
    const count = result.count;
    showTransferStatus(() => t("transfer.exported", { count }));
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
    const [addedCount, leftOut] = [added.length, fresh.length - added.length];
    showTransferStatus(() => importOutcome(addedCount, leftOut, tooLong));
  } catch (error) {
    showTransferStatus(transferFault(error), true);
  }
}

function importOutcome(added, leftOut, tooLong) {
  const addedText = added === 0 ? t("transfer.noneAdded") : t("transfer.added", { count: added });
  if (leftOut === 0 && tooLong === 0) return added === 0 ? t("transfer.nothingNew") : addedText;
  const parts = [addedText];
  if (tooLong > 0) {
    parts.push(t("transfer.tooLong", { count: tooLong, max: formatNumber(MAX_TEXT_CHARS) }));
  }
  if (leftOut > 0) parts.push(t("transfer.leftOut", { count: leftOut, cap: t("list.cap") }));
  return t("transfer.end", { parts: parts.join(t("transfer.separator")) });
}

const settingNamed = (name) => SETTINGS.find((setting) => setting.name === name);
const remembering = () => settingValue(settingNamed("rememberSettings"));

function remember() {
  saveRemembered(settingValues(), isRunning());
}

// Asks the native side to hold the field's combination; "indisponible" ("unavailable") under the
// field when the system refuses it (the previous one is released either way).
export async function holdShortcut() {
  const shortcut = settingValue(settingNamed("pauseShortcut"));
  let held = false;
  try {
    ({ held } = await invoke("plugin:power|set_shortcut", { shortcut }));
  } catch (error) {
    console.error("[quilmara] shortcut not set:", error);
  }
  if (!held) console.warn(`[quilmara] shortcut ${shortcut} unavailable`);
  showText(byId("pause-shortcut-status"), held ? null : () => t("settings.shortcut.unavailable"));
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
  wireLanguageChoice();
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
