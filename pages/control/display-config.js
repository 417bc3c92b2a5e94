// The display configuration that drives the overlay window: the active texts of the message list
// and the settings the table marks as part of it, sent as the qmr-* events.
import { emitTo } from "../shared/event.js";
import { settingValue } from "./setting-values.js";
import { SETTINGS } from "./settings-table.js";
import { messages } from "./store.js";

const FONT_FAMILY = '"Times New Roman", serif';

function buildConfig() {
  const config = {
    messages: messages.filter((m) => m.active && m.text.trim() !== "").map((m) => m.text),
  };
  for (const setting of SETTINGS) {
    if (setting.inConfig) config[setting.name] = settingValue(setting);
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
