// The display configuration that drives the overlay window: the active texts of the message list
// and the settings the table marks as part of it, sent as the qmr-* events.
import { emitTo } from "./event-9h3ri8hZ.js";
import { SETTINGS, readSetting } from "./settings-table-Qm4cT7bs.js";
import { messages } from "./store-yu5JF294.js";

const FONT_FAMILY = '"Times New Roman", serif';

function buildConfig() {
  const config = {
    messages: messages.filter((m) => m.active && m.text.trim() !== "").map((m) => m.text),
  };
  for (const setting of SETTINGS) {
    if (setting.inConfig) config[setting.name] = readSetting(setting);
  }
  config.fontFamily = FONT_FAMILY;
  return config;
}

export function sendConfig() {
  return emitTo("overlay", "qmr-config", buildConfig());
}

export function sendCommand(event) {
  return emitTo("overlay", event, {});
}
