// Element look-ups and the switches' state, shared by the control page's modules.

export const byId = (id) => document.getElementById(id);

export function isOn(switchEl) {
  return switchEl.getAttribute("aria-checked") === "true";
}

export function setSwitch(switchEl, on) {
  switchEl.setAttribute("aria-checked", String(on));
}
