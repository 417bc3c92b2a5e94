// The settings the program works with. A bounded setting (a number or a time of day) holds the
// last value its field had within its bounds: a typed value outside them stays in the field, with
// a note under its row in the page's language ("Valeur refusée : …"), and is neither sent, kept
// nor remembered until the row is right again. Every other setting is what its control shows.
import { boundsOf, misordered } from "../shared/bounds.js";
import { byId, showRowNote } from "./dom.js";
import { formatNumber, t } from "./i18n.js";
import { SETTINGS, isValidSetting, readSetting } from "./settings-table.js";

const accepted = {};

const isBounded = (setting) => boundsOf(setting.name) !== undefined;
const rowOf = (setting) => byId(setting.control).closest(".row");

export const settingValue = (setting) =>
  isBounded(setting) ? accepted[setting.name] : readSetting(setting);

export function settingValues() {
  const values = {};
  for (const setting of SETTINGS) values[setting.name] = settingValue(setting);
  return values;
}

// What the field says when a typed value is refused: its bounds, numbers as the language
// writes them.
function boundsHint(name) {
  const bounds = boundsOf(name);
  if (typeof bounds.min !== "number") {
    return t("settings.refused.timeBounds", { min: bounds.min, max: bounds.max });
  }
  const [min, max] = [formatNumber(bounds.min), formatNumber(bounds.max)];
  return t("settings.refused.numberBounds", { min, max, unit: bounds.unit });
}

// Why the row's fields are refused, as a function that renders it, or null: each field within
// its bounds, and pairs in order.
function rowRefusal(row, values) {
  const refused = [];
  for (const setting of SETTINGS.filter((s) => isBounded(s) && rowOf(s) === row)) {
    const value = readSetting(setting);
    if (isValidSetting(setting, value)) values[setting.name] = value;
    else refused.push(setting.name);
  }
  const misorderedPair = refused.length === 0 && misordered(values).length > 0;
  if (refused.length === 0 && !misorderedPair) return null;
  return () => {
    const hints = misorderedPair ? [t("settings.refused.order")] : refused.map(boundsHint);
    return t("settings.refused", { reasons: [...new Set(hints)].join(", ") });
  };
}

// Takes the row of a field the user changed; false when it is refused.
export function takeChange(setting) {
  if (!isBounded(setting)) return true;
  const row = rowOf(setting);
  const values = {};
  const refusal = rowRefusal(row, values);
  showRowNote(row, refusal);
  if (refusal !== null) return false;
  Object.assign(accepted, values);
  return true;
}

// Takes what the controls hold after they were given checked values.
export function takeAll() {
  for (const setting of SETTINGS) {
    if (isBounded(setting)) accepted[setting.name] = readSetting(setting);
  }
}
