// The "Écran" drop-down: the primary monitor, then one entry per connected monitor as the
// system names it with its size. The list follows monitors coming and going; a chosen monitor
// that is gone stays chosen (the overlay covers the primary one until it is back).
import { invoke, listen } from "../shared/event.js";
import { byId } from "./dom.js";
import { followLanguage, formatNumber, t } from "./i18n.js";

const PRIMARY = "";
let connected = []; // the monitors as the native side last listed them

// Sizes are written without grouping in every language ("2560 × 1440").
const dimension = (n) => formatNumber(n, { useGrouping: false });
const monitorLabel = (m) =>
  t("settings.screen.monitor", {
    name: m.name,
    width: dimension(m.size.width),
    height: dimension(m.size.height),
  });

function entry(value, text) {
  const option = document.createElement("option");
  option.value = value;
  option.textContent = text;
  return option;
}

function show(select, chosen) {
  const entries = [entry(PRIMARY, t("settings.screen.primary"))];
  for (const monitor of connected) entries.push(entry(monitor.name, monitorLabel(monitor)));
  if (chosen !== PRIMARY && !connected.some((m) => m.name === chosen)) {
    entries.push(entry(chosen, t("settings.screen.disconnected", { name: chosen })));
  }
  select.replaceChildren(...entries);
  select.value = chosen;
}

async function refresh(select) {
  try {
    connected = await invoke("plugin:window|available_monitors");
    show(select, select.value);
  } catch (error) {
    console.error("monitor list failed", error);
  }
}

// Tells the native side which monitor the overlay covers; the page never places it itself.
function sendScreenChoice() {
  return invoke("plugin:overlay|choose_screen", { name: byId("screen").value }).catch((error) =>
    console.error("screen choice failed", error),
  );
}

// Makes `name` ("" for the primary monitor) the choice, shown and told to the native side.
export function chooseScreen(select, name) {
  show(select, name);
  sendScreenChoice();
}

export function wireScreenChoice() {
  const select = byId("screen");
  select.addEventListener("change", sendScreenChoice);
  listen("qmr-monitors", () => refresh(select)).catch((error) =>
    console.error("listen qmr-monitors failed", error),
  );
  followLanguage(() => show(select, select.value));
  refresh(select);
}
