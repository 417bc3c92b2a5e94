// The power switch: the program's one running state. The tray entry, the global shortcut and the
// words of a later start reach it through the native side, which only mirrors what this module
// reports; each of them acts exactly as a click on the switch. A page whose renderer ended is
// loaded again and takes that mirrored state back.
import { invoke, listen } from "../shared/event.js";
import { sendCommand, sendConfig } from "./display-config.js";
import { byId } from "./dom.js";
import { showText, t } from "./i18n.js";

let running = false;
// The native side sends its requests once it has heard from the page; the page first listens.
let listening = false;
const followers = [];

export const isRunning = () => running;

// `follower(running)` runs after each change of the state.
export function followRunning(follower) {
  followers.push(follower);
}

function report() {
  if (!listening) return;
  invoke("plugin:power|report", { running }).catch((error) =>
    console.error("[quilmara] running state not reported:", error),
  );
}

// Why flashing waits, as the native side found it when the last flash was due ("" once one was
// let through): shown while the switch is on, in the page's language (`key` names the words in
// the catalogues, "hold.idle", ...).
function showHold(key) {
  const shown = running && typeof key === "string" && key.startsWith("hold.");
  showText(byId("hold-reason"), shown ? () => t("power.hold", { reason: t(key) }) : null);
}

export function followHold() {
  listen("qmr-hold", (event) => showHold(event.payload?.key)).catch((error) =>
    console.error("[quilmara] reasons for waiting not heard:", error),
  );
}

export function setRunning(state) {
  running = state;
  showHold("");
  byId("power").setAttribute("aria-checked", String(state));
  const label = byId("power-label");
  showText(label, () => t(state ? "power.label.running" : "power.label.paused"));
  label.classList.toggle("running", state);
  report();
  for (const follower of followers) follower(state);
}

// What a click on the switch does.
export async function switchPower(on) {
  setRunning(on);
  await sendConfig();
  await sendCommand(on ? "qmr-start" : "qmr-stop");
}

function act(action) {
  if (action === "toggle") return switchPower(!running);
  if (action === "pause" && running) return switchPower(false);
  if (action === "resume" && !running) return switchPower(true);
  return undefined;
}

// The state this page had before its renderer ended, or null at a start.
export async function stateToRestore() {
  try {
    const state = await invoke("plugin:power|state_to_restore");
    return typeof state?.running === "boolean" ? state.running : null;
  } catch (error) {
    console.error("[quilmara] running state before the reload not read:", error);
    return null;
  }
}

// An overlay that starts listening (at start-up, or back after its renderer ended, with its own
// defaults and stopped) is given the configuration and, while the switch is on, started: what
// was sent before it listened is lost. Called before the first configuration is sent, so that
// an overlay that starts listening meanwhile is heard.
export function followOverlay() {
  listen("qmr-overlay-back", () => {
    sendConfig();
    if (running) sendCommand("qmr-start");
  }).catch((error) => console.error("[quilmara] overlay not followed:", error));
}

export function wirePower() {
  byId("power").addEventListener("click", () => switchPower(!running));
}

// Then reports the state, which tells the native side that requests can come.
export async function listenForPowerRequests() {
  try {
    await listen("qmr-power", (event) => act(event.payload?.action));
  } catch (error) {
    console.error("[quilmara] power requests not heard:", error);
    return;
  }
  listening = true;
  report();
}
