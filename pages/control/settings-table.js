// Every setting of the settings view, in one table: the display configuration, the view and the
// stored record all read it. Adding a setting is one row here plus its control in index.html.
//
//   name        the member it travels as
//   control     the id of its element in the page
//   type        one of KINDS below: how its control is read, written and watched
//   initial     its value at a start with nothing remembered
//   remembered  kept across starts while the user asks for it
//   inConfig    part of the display configuration sent to the overlay
//
// Start at login is not a row: the system holds it and the page only shows it.
import { boundsOf, withinBounds } from "../shared/bounds.js";
import { byId, isOn, setSwitch } from "./dom.js";
import { followLanguage, t } from "./i18n.js";
import { chooseScreen } from "./screen-choice.js";

export const SETTINGS = [
  { name: "minInterval", control: "min-interval", type: "number", initial: 8, remembered: true, inConfig: true },
  { name: "maxInterval", control: "max-interval", type: "number", initial: 12, remembered: true, inConfig: true },
  { name: "durationMs", control: "duration", type: "number", initial: 12, remembered: true, inConfig: true },
  { name: "positions", control: "pos-grid", type: "positions", initial: [true, false, true, true, false, true], remembered: true, inConfig: true },
  { name: "fontSize", control: "font-size", type: "number", initial: 35, remembered: true, inConfig: true },
  { name: "color", control: "color", type: "color", initial: "#ffffff", remembered: true, inConfig: true },
  { name: "outline", control: "outline", type: "color", initial: "#222222", remembered: true, inConfig: true },
  { name: "testMode", control: "test-mode", type: "switch", initial: false, remembered: true, inConfig: true },
  { name: "pauseInFullScreen", control: "pause-fullscreen", type: "switch", initial: false, remembered: true, inConfig: true },
  { name: "activeHours", control: "active-hours", type: "switch", initial: false, remembered: true, inConfig: true },
  { name: "activeHoursFrom", control: "hours-from", type: "time", initial: "08:00", remembered: true, inConfig: true },
  { name: "activeHoursTo", control: "hours-to", type: "time", initial: "22:00", remembered: true, inConfig: true },
  { name: "activeDays", control: "active-days", type: "days", initial: [true, true, true, true, true, true, true], remembered: true, inConfig: true },
  { name: "pauseWhenIdle", control: "pause-idle", type: "switch", initial: false, remembered: true, inConfig: true },
  { name: "idleMinutes", control: "idle-minutes", type: "number", initial: 5, remembered: true, inConfig: true },
  { name: "respectDoNotDisturb", control: "respect-dnd", type: "switch", initial: true, remembered: true, inConfig: true },
  // The native side places the overlay: the choice is told to it, never sent to the overlay page.
  { name: "screen", control: "screen", type: "screen", initial: "", remembered: true, inConfig: false },
  { name: "pauseShortcut", control: "pause-shortcut", type: "shortcut", initial: "Ctrl+Alt+Shift+P", remembered: true, inConfig: false },
  { name: "rememberSettings", control: "remember-settings", type: "switch", initial: false, remembered: true, inConfig: false },
];

function positionBoxes(grid) {
  return [...grid.querySelectorAll('input[type="checkbox"]')].sort(
    (a, b) => Number(a.dataset.pos) - Number(b.dataset.pos),
  );
}

// Monday first.
function dayBoxes(group) {
  return [...group.querySelectorAll('input[type="checkbox"]')].sort(
    (a, b) => Number(a.dataset.day) - Number(b.dataset.day),
  );
}

// An emptied field reads as 0, which every bound refuses.
function numberOf(input) {
  const n = input.valueAsNumber;
  return Number.isFinite(n) ? n : 0;
}

// A combination as the native side takes it: "Ctrl+Alt+Shift+P", modifiers in this order, then a
// letter, a digit, an F-key or Space; "" for none. At least one of Ctrl, Alt and Super.
const SHORTCUT = /^(Ctrl\+)?(Alt\+)?(Shift\+)?(Super\+)?([A-Z0-9]|F[1-9]|F1[0-9]|F2[0-4]|Space)$/;
const isShortcut = (text) =>
  text === "" || (SHORTCUT.test(text) && /^(Ctrl|Alt|Super)\+|\+Super\+/.test(text));

// The key of a key press, or null for one a shortcut cannot end with. Letters are taken as the
// layout names them, the others by their place on the keyboard.
function shortcutKey(event) {
  if (/^[a-z]$/i.test(event.key)) return event.key.toUpperCase();
  const code = /^(?:Digit([0-9])|(F[0-9]{1,2})|(Space))$/.exec(event.code);
  if (!code) return null;
  const key = code[1] ?? code[2] ?? code[3];
  return SHORTCUT.test(`Ctrl+${key}`) ? key : null;
}

function shortcutOf(event) {
  if (!event.ctrlKey && !event.altKey && !event.metaKey) return null;
  const key = shortcutKey(event);
  if (key === null) return null;
  const parts = [];
  if (event.ctrlKey) parts.push("Ctrl");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  if (event.metaKey) parts.push("Super");
  return [...parts, key].join("+");
}

// How the field shows a combination, in the page's language ("Ctrl+Alt+Maj+P").
const shortcutText = (shortcut) =>
  shortcut === "" ? t("settings.shortcut.none") : shortcut.replace("Shift", t("settings.shortcut.shift"));

function showShortcut(field, shortcut) {
  field.dataset.shortcut = shortcut;
  field.textContent = shortcutText(shortcut);
  field.classList.remove("recording");
}

// A click starts recording; the next combination with Ctrl, Alt or Super is taken, Échap
// cancels, Retour arrière leaves no shortcut. Leaving the field cancels too.
function recordShortcuts(field, changed) {
  field.addEventListener("click", () => {
    field.classList.add("recording");
    field.textContent = t("settings.shortcut.recording");
    field.focus();
  });
  field.addEventListener("keydown", (event) => {
    if (!field.classList.contains("recording")) return;
    event.preventDefault();
    if (event.key === "Escape") {
      showShortcut(field, field.dataset.shortcut);
    } else if (event.key === "Backspace") {
      showShortcut(field, "");
      changed();
    } else {
      const shortcut = shortcutOf(event);
      if (shortcut === null) return;
      showShortcut(field, shortcut);
      changed();
    }
  });
  field.addEventListener("blur", () => {
    if (field.classList.contains("recording")) showShortcut(field, field.dataset.shortcut);
  });
  followLanguage(() => {
    if (!field.classList.contains("recording")) field.textContent = shortcutText(field.dataset.shortcut);
  });
}

// read(el) -> value; write(el, value); watch(el, changed) calls changed() after each user change;
// valid(value) says whether a remembered value can be put back into the control.
const KINDS = {
  number: {
    read: numberOf,
    write: (el, value) => {
      el.value = String(value);
    },
    watch: (el, changed) => el.addEventListener("input", changed),
    valid: (value) => typeof value === "number" && Number.isFinite(value),
  },
  color: {
    read: (el) => el.value,
    write: (el, value) => {
      el.value = value;
    },
    watch: (el, changed) => el.addEventListener("input", changed),
    valid: (value) => typeof value === "string" && /^#[0-9a-f]{6}$/i.test(value),
  },
  // "HH:MM" as the field gives it; an emptied field reads as "", which the bounds refuse.
  time: {
    read: (el) => el.value,
    write: (el, value) => {
      el.value = value;
    },
    watch: (el, changed) => el.addEventListener("input", changed),
    valid: (value) => typeof value === "string" && /^(\d\d:\d\d(:\d\d)?)?$/.test(value),
  },
  // A monitor's name, "" for the primary one. Writing it chooses it: the native side is told.
  screen: {
    read: (el) => el.value,
    write: chooseScreen,
    watch: (el, changed) => el.addEventListener("change", changed),
    valid: (value) => typeof value === "string",
  },
  switch: {
    read: isOn,
    write: setSwitch,
    watch: (el, changed) =>
      el.addEventListener("click", () => {
        setSwitch(el, !isOn(el));
        changed();
      }),
    valid: (value) => typeof value === "boolean",
  },
  shortcut: {
    read: (field) => field.dataset.shortcut ?? "",
    write: showShortcut,
    watch: recordShortcuts,
    valid: (value) => typeof value === "string" && isShortcut(value),
  },
  positions: {
    read: (grid) => positionBoxes(grid).map((box) => box.checked),
    write: (grid, value) => positionBoxes(grid).forEach((box, i) => (box.checked = value[i])),
    watch: (grid, changed) => {
      for (const box of positionBoxes(grid)) box.addEventListener("change", changed);
    },
    valid: (value) =>
      Array.isArray(value) && value.length === 6 && value.every((v) => typeof v === "boolean"),
  },
  days: {
    read: (group) => dayBoxes(group).map((box) => box.checked),
    write: (group, value) => dayBoxes(group).forEach((box, i) => (box.checked = value[i])),
    watch: (group, changed) => {
      for (const box of dayBoxes(group)) box.addEventListener("change", changed);
    },
    valid: (value) =>
      Array.isArray(value) && value.length === 7 && value.every((v) => typeof v === "boolean"),
  },
};

export function readSetting(setting) {
  return KINDS[setting.type].read(byId(setting.control));
}

export function writeSetting(setting, value) {
  KINDS[setting.type].write(byId(setting.control), value);
}

// The field's own bounds come from the same table as every other door's.
export function watchSetting(setting, changed) {
  const el = byId(setting.control);
  const bounds = boundsOf(setting.name);
  if (bounds !== undefined) {
    el.min = String(bounds.min);
    el.max = String(bounds.max);
  }
  KINDS[setting.type].watch(el, changed);
}

// Whether a value has the setting's type and lies within its bounds.
export function isValidSetting(setting, value) {
  return KINDS[setting.type].valid(value) && withinBounds(setting.name, value);
}
