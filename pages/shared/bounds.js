// The bounds of every setting that holds a number or a time of day, read from the one table
// (setting-bounds.json) by every door a value comes in through: the settings view's fields, the
// remembered record, the overlay's configuration, and (through the build) the native flash gate.
// A value outside is refused at each of them, never clamped, so that no door takes what another
// would turn away.
import BOUNDS from "./setting-bounds.json";

// Settings whose first member must not be above the second.
const ORDERED_PAIRS = [["minInterval", "maxInterval"]];

// "HH:MM", seconds allowed, as minutes after midnight; null for anything else.
function minuteOfDay(text) {
  const match = /^(\d\d):(\d\d)(?::(\d\d))?$/.exec(text);
  if (match === null) return null;
  const [hour, minute, second] = [Number(match[1]), Number(match[2]), Number(match[3] ?? 0)];
  if (hour > 23 || minute > 59 || second > 59) return null;
  return hour * 60 + minute;
}

function within(bounds, value) {
  if (typeof bounds.min === "number") {
    return typeof value === "number" && value >= bounds.min && value <= bounds.max;
  }
  const minute = typeof value === "string" ? minuteOfDay(value) : null;
  return minute !== null && minute >= minuteOfDay(bounds.min) && minute <= minuteOfDay(bounds.max);
}

// Whether `value` lies within the bounds of the setting `name`; a setting without bounds takes any.
// NaN and infinities are outside every bound.
export function withinBounds(name, value) {
  const bounds = BOUNDS[name];
  return bounds === undefined || within(bounds, value);
}

export const boundsOf = (name) => BOUNDS[name];

// The names of `values` that break an order between two settings both present in `values`.
export function misordered(values) {
  const names = [];
  for (const [low, high] of ORDERED_PAIRS) {
    if (low in values && high in values && values[low] > values[high]) names.push(low, high);
  }
  return names;
}
