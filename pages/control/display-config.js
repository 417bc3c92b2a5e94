// The display configuration that drives the overlay window: the active texts of the message list
// and the settings fields, sent as the qmr-* events.
import { emitTo } from "./event-9h3ri8hZ.js";
import { byId, isOn } from "./dom-0x7p5zw1.js";
import { messages } from "./store-yu5JF294.js";

const FONT_FAMILY = '"Times New Roman", serif';

function numberOf(input) {
  const n = input.valueAsNumber;
  return Number.isFinite(n) ? n : 0;
}

export function positionBoxes() {
  return [...byId("pos-grid").querySelectorAll('input[type="checkbox"]')].sort(
    (a, b) => Number(a.dataset.pos) - Number(b.dataset.pos),
  );
}

function buildConfig() {
  return {
    messages: messages.filter((m) => m.active && m.text.trim() !== "").map((m) => m.text),
    minInterval: numberOf(byId("min-interval")),
    maxInterval: numberOf(byId("max-interval")),
    durationMs: numberOf(byId("duration")),
    positions: positionBoxes().map((box) => box.checked),
    fontSize: numberOf(byId("font-size")),
    color: byId("color").value,
    outline: byId("outline").value,
    testMode: isOn(byId("test-mode")),
    fontFamily: FONT_FAMILY,
    pauseInFullScreen: isOn(byId("pause-fullscreen")),
    activeHours: isOn(byId("active-hours"))
      ? { from: byId("hours-from").value, to: byId("hours-to").value }
      : null,
  };
}

export function sendConfig() {
  return emitTo("overlay", "qmr-config", buildConfig());
}

export function sendCommand(event) {
  return emitTo("overlay", event, {});
}
