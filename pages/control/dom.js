// Element look-ups and the switches' state, shared by the control page's modules.

export const byId = (id) => document.getElementById(id);

export function isOn(switchEl) {
  return switchEl.getAttribute("aria-checked") === "true";
}

export function setSwitch(switchEl, on) {
  switchEl.setAttribute("aria-checked", String(on));
}

// A French note under a settings row, for the screen reader too; an empty text removes it.
export function showRowNote(row, text) {
  let note = row.nextElementSibling?.classList.contains("row-note") ? row.nextElementSibling : null;
  if (text === "") {
    note?.remove();
    return;
  }
  if (!note) {
    note = document.createElement("p");
    note.className = "row-note";
    note.setAttribute("role", "alert");
    row.after(note);
  }
  note.textContent = text;
}
