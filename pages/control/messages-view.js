// The messages view: the list's rows with their edit and delete actions, the counts and the test
// button. The power switch next to them is power.js.
import { confirmDelete } from "./delete-dialog-dl7kvllM.js";
import { sendCommand, sendConfig } from "./display-config-Y7Vdq8As.js";
import { byId } from "./dom-0x7p5zw1.js";
import { setRunning } from "./power-Hn3vK8aD.js";
import { appendMessage, messages, removeMessage, saveMessages } from "./store-yu5JF294.js";

let listEl;
let countActiveEl;
let countTotalEl;

const SVG_NS = "http://www.w3.org/2000/svg";
const ENTRANCE_STEP_MS = 28;
const ENTRANCE_MAX_MS = 300;
const LEAVE_MS = 150;

// What the user has done but the list does not hold yet: edits not confirmed, and deletes whose
// row is still fading. Both are finished when the program closes the page.
const openEdits = new Set(); // their commit functions
const fadingDeletes = new Map(); // timer -> the delete's last step

// Rows carry their own copy of the drawing: thousands of <use> references cost far more to lay
// out than plain paths.
function icon(name) {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("class", `icon icon-${name}`);
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("aria-hidden", "true");
  for (const part of byId(`i-${name}`).children) svg.append(part.cloneNode(true));
  return svg;
}

function setIcon(button, name) {
  button.replaceChildren(icon(name));
}

function actionButton(classes, label, iconName) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = `act ${classes}`;
  button.title = label;
  button.setAttribute("aria-label", label);
  button.append(icon(iconName));
  return button;
}

function rowPrototype() {
  const row = document.createElement("li");
  row.className = "msg";
  const dot = document.createElement("span");
  dot.className = "msg-dot";
  const text = document.createElement("span");
  text.className = "msg-text";
  const actions = document.createElement("div");
  actions.className = "msg-actions";
  actions.append(actionButton("edit", "Modifier", "pencil"), actionButton("del", "Supprimer", "bin"));
  row.append(dot, text, actions);
  return row;
}

let prototypeRow;

export function listChanged() {
  updateCounts();
  saveMessages();
  sendConfig();
}

function updateCounts() {
  countActiveEl.textContent = String(messages.filter((m) => m.active).length);
  countTotalEl.textContent = String(messages.length);
}

function showEmpty() {
  const empty = document.createElement("li");
  empty.className = "msg-empty";
  empty.textContent = "Aucun message — cliquez « Ajouter » pour commencer.";
  listEl.replaceChildren(empty);
}

// Returns the row and the function that puts it in edit mode.
function createRow(msg) {
  prototypeRow ??= rowPrototype();
  const row = prototypeRow.cloneNode(true);
  row.classList.toggle("active", msg.active);
  row.querySelector(".msg-text").textContent = msg.text;
  return { row, edit: wireRow(row, msg) };
}

function wireRow(row, msg) {
  const editBtn = row.querySelector(".act.edit");
  let commitEdit = null;
  const edit = () => {
    if (!commitEdit) commitEdit = beginEdit(row, msg, () => (commitEdit = null));
  };

  // Whether a click toggles is decided where the press began: committing an edit ends edit mode
  // and replaces the glyph under the pointer before the click reaches the row.
  const actions = row.querySelector(".msg-actions");
  let pressKeepsFlag = false;
  row.addEventListener("pointerdown", (event) => {
    pressKeepsFlag = commitEdit !== null || actions.contains(event.target);
  });
  row.addEventListener("click", (event) => {
    const keepsFlag = pressKeepsFlag || commitEdit || event.composedPath().includes(actions);
    pressKeepsFlag = false;
    if (keepsFlag) return;
    msg.active = !msg.active;
    row.classList.toggle("active", msg.active);
    listChanged();
  });
  // Keeps the focus in the edit field so that the click, not the blur, commits.
  editBtn.addEventListener("mousedown", (event) => {
    if (commitEdit) event.preventDefault();
  });
  editBtn.addEventListener("click", () => (commitEdit ? commitEdit() : edit()));
  row.querySelector(".act.del").addEventListener("click", () => deleteMessage(row, msg));
  return edit;
}

// Returns the commit function of the new edit; it runs once, whatever triggers it first.
function beginEdit(row, msg, onEnd) {
  const editBtn = row.querySelector(".act.edit");
  const textEl = row.querySelector(".msg-text");
  const input = document.createElement("input");
  input.type = "text";
  input.className = "msg-edit";
  input.setAttribute("aria-label", "Modifier le message");
  input.value = msg.text;

  row.classList.add("editing");
  editBtn.classList.add("confirm");
  editBtn.title = "Confirmer";
  setIcon(editBtn, "check");
  textEl.replaceWith(input);

  let ended = false;
  const commit = () => {
    if (ended) return;
    ended = true;
    openEdits.delete(commit);
    const text = input.value.trim();
    if (text !== "") msg.text = text;
    textEl.textContent = msg.text;
    input.replaceWith(textEl);
    row.classList.remove("editing");
    editBtn.classList.remove("confirm");
    editBtn.title = "Modifier";
    setIcon(editBtn, "pencil");
    onEnd();
    listChanged();
  };
  input.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      commit();
    } else if (event.key === "Escape") {
      input.value = msg.text;
      commit();
    }
  });
  input.addEventListener("blur", commit);
  input.focus();
  input.select();
  openEdits.add(commit);
  return commit;
}

function renderList() {
  if (messages.length === 0) {
    showEmpty();
    return;
  }
  const rows = messages.map((msg, i) => {
    const { row } = createRow(msg);
    row.classList.add("enter");
    row.style.animationDelay = `${Math.min(ENTRANCE_STEP_MS * i, ENTRANCE_MAX_MS)}ms`;
    return row;
  });
  listEl.replaceChildren(...rows);
}

// Appends the record's row, without entrance; returns it with its edit function.
export function appendRow(msg) {
  if (listEl.querySelector(".msg-empty")) listEl.replaceChildren();
  const created = createRow(msg);
  listEl.append(created.row);
  return created;
}

function addMessage() {
  const msg = appendMessage("Nouvelle affirmation", true);
  const { row, edit } = appendRow(msg);
  row.scrollIntoView({ block: "nearest" });
  listChanged();
  edit();
}

async function deleteMessage(row, msg) {
  if (!(await confirmDelete(msg.text))) return;
  removeMessage(msg.id);
  row.classList.add("leaving");
  const finish = () => {
    fadingDeletes.delete(timer);
    row.remove();
    if (messages.length === 0) showEmpty();
    listChanged();
  };
  const timer = setTimeout(finish, LEAVE_MS);
  fadingDeletes.set(timer, finish);
}

// The window shell dispatches "quilmara-closing" on the window just before it closes the page,
// on every way out of the program, and waits for the listeners.
function finishPendingChanges() {
  for (const commit of [...openEdits]) commit();
  for (const [timer, finish] of [...fadingDeletes]) {
    clearTimeout(timer);
    finish();
  }
}

export function wireMessagesView() {
  listEl = byId("msg-list");
  countActiveEl = byId("count-active");
  countTotalEl = byId("count-total");
  byId("add-msg").addEventListener("click", addMessage);
  byId("test-now").addEventListener("click", async () => {
    await sendConfig();
    await sendCommand("qmr-flash-now");
  });
  window.addEventListener("quilmara-closing", finishPendingChanges);
  // A row holds its fill only while it enters; afterwards its own styles (the delete fade) rule.
  listEl.addEventListener("animationend", (event) => event.target.classList.remove("enter"));
}

// The list as loaded, with flashing off.
export function showMessages() {
  renderList();
  updateCounts();
  setRunning(false);
}
