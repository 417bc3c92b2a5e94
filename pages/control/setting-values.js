// The settings the program works with. A bounded setting (a number or a time of day) holds the
// last value its field had within its bounds: a typed value outside them stays in the field, with
// a French note under its row, and is neither sent, kept nor remembered until the row is right
// again. Every other setting is what its control shows.
import { boundsHint, boundsOf, misordered } from "../shared/bounds.js";
import { byId, showRowNote } from "./dom.js";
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

// Why the row's fields are refused, or "": each field within its bounds, and pairs in order.
function rowRefusal(row, values) {
  const hints = [];
  for (const setting of SETTINGS.filter((s) => isBounded(s) && rowOf(s) === row)) {
    const value = readSetting(setting);
    if (isValidSetting(setting, value)) values[setting.name] = value;
    else hints.push(boundsHint(setting.name));
  }
  if (hints.length === 0 && misordered(values).length > 0) {
    hints.push("le minimum ne peut pas dépasser le maximum");
  }
  return hints.length === 0 ? "" : `Valeur refusée : ${[...new Set(hints)].join(", ")}.`;
}

// Takes the row of a field the user changed; false when it is refused.
export function takeChange(setting) {
  if (!isBounded(setting)) return true;
  const row = rowOf(setting);
  const values = {};
  const refusal = rowRefusal(row, values);
  showRowNote(row, refusal);
  if (refusal !== "") return false;
  Object.assign(accepted, values);
  return true;
}

// Takes what the controls hold after they were given checked values.
export function takeAll() {
  for (const setting of SETTINGS) {
    if (isBounded(setting)) accepted[setting.name] = readSetting(setting);
  }
}
