// The remembered settings: while the user asks for it ("Mémoriser les réglages"), the settings the
// table marks as remembered and the power switch's state are kept in local storage next to the
// message list, and the next start takes them back. A record that cannot be used is ignored and
// never touches the message list; a member that is not a value its setting can hold (of another
// type, out of bounds, or a minimum above its maximum) is dropped and the others are kept.
//
// The current settings, remembered or not, are also kept in session storage, which lives with the
// window rather than with its renderer: a page whose renderer ended comes back with them.
import { misordered } from "../shared/bounds.js";
import { SETTINGS, isValidSetting } from "./settings-table.js";

const STORE_KEY = "quilmara.settings.v1";
const CURRENT_KEY = "quilmara.settings.current";
const VERSION = 1;

const warn = (why) => console.warn(`[quilmara] remembered settings ignored: ${why}`);

// {settings: {name: value}, running} with only the usable values, or null. A record that does
// not say the user asked for it to be kept is removed: it would otherwise start the program
// flashing at every start, with the switch that could stop it showing off.
export function loadRemembered() {
  const record = readRecord(() => localStorage.getItem(STORE_KEY));
  if (record === null || record.settings.rememberSettings === true) return record;
  console.warn("[quilmara] remembered settings removed: they do not say to be remembered");
  forgetRemembered();
  return null;
}

// The settings as they were before the page's renderer ended, like loadRemembered().
export function loadCurrent() {
  return readRecord(() => sessionStorage.getItem(CURRENT_KEY));
}

function readRecord(read) {
  let text = null;
  try {
    text = read();
  } catch {
    return null;
  }
  if (text === null) return null;
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    warn("not readable");
    return null;
  }
  if (record === null || typeof record !== "object" || Array.isArray(record)) {
    warn("not a record");
    return null;
  }
  if (record.version !== VERSION) {
    warn(`unknown version ${JSON.stringify(record.version)}`);
    return null;
  }
  const stored = record.settings !== null && typeof record.settings === "object" ? record.settings : {};
  const settings = {};
  for (const setting of SETTINGS) {
    if (!setting.remembered || !(setting.name in stored)) continue;
    if (isValidSetting(setting, stored[setting.name])) {
      settings[setting.name] = stored[setting.name];
    } else {
      warn(`${setting.name} holds ${JSON.stringify(stored[setting.name])}`);
    }
  }
  for (const name of misordered(settings)) {
    warn(`${name} holds ${JSON.stringify(settings[name])}, out of order`);
    delete settings[name];
  }
  return { settings, running: record.running === true };
}

function recordText(values, running) {
  const settings = {};
  for (const setting of SETTINGS) {
    if (setting.remembered) settings[setting.name] = values[setting.name];
  }
  return JSON.stringify({ version: VERSION, settings, running });
}

// `values` holds every remembered setting by name.
export function saveRemembered(values, running) {
  try {
    localStorage.setItem(STORE_KEY, recordText(values, running));
  } catch (error) {
    console.error("[quilmara] settings not remembered:", error);
  }
}

// As saveRemembered(), for the page that comes back after its renderer ended.
export function keepCurrent(values) {
  try {
    sessionStorage.setItem(CURRENT_KEY, recordText(values, false));
  } catch (error) {
    console.error("[quilmara] current settings not kept:", error);
  }
}

export function forgetRemembered() {
  try {
    localStorage.removeItem(STORE_KEY);
  } catch (error) {
    console.error("[quilmara] remembered settings not deleted:", error);
  }
}
