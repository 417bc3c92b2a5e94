// Element look-ups and the switches' state, shared by the control page's modules.
import { showText } from "./i18n.js";

export const byId = (id) => document.getElementById(id);

export function isOn(switchEl) {
  return switchEl.getAttribute("aria-checked") === "true";
}

export function setSwitch(switchEl, on) {
  switchEl.setAttribute("aria-checked", String(on));
}

// A note under a settings row, for the screen reader too: render() gives its text in the page's
// language, after each change of language too; null removes it.
export function showRowNote(row, render) {
  let note = row.nextElementSibling?.classList.contains("row-note") ? row.nextElementSibling : null;
  if (render === null) {
    note?.remove();
    return;
  }
  if (!note) {
    note = document.createElement("p");
    note.className = "row-note";
    note.setAttribute("role", "alert");
    row.after(note);
  }
  showText(note, render);
}
