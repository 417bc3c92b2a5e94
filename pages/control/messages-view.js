// The messages view: the list's rows with their edit and delete actions, the counts and the test
// button. The power switch next to them is power.js.
import { confirmDelete } from "./delete-dialog.js";
import { sendCommand, sendConfig } from "./display-config.js";
import { byId } from "./dom.js";
import { followLanguage, formatNumber, showText, t } from "./i18n.js";
import { setRunning } from "./power.js";
import {
  MAX_TEXT_CHARS,
  appendMessages,
  droppedAtLoad,
  isTooLong,
  makeRecord,
  messages,
  removeMessage,
  revertMessages,
  roomFor,
  saveMessages,
  trimText,
  whenCopyRefused,
} from "./store.js";

let listEl;
let countActiveEl;
let countTotalEl;
let listStatusEl;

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
  actions.append(
    actionButton("edit", t("messages.edit"), "pencil"),
    actionButton("del", t("messages.delete"), "bin"),
  );
  row.append(dot, text, actions);
  return row;
}

let prototypeRow;

// Shows the list as it was taken back to, and why (`reason()` renders it in the page's
// language); returns what renders the text shown.
function showTakenBack(reason) {
  renderList({ entrance: false });
  updateCounts();
  const render = () => t("messages.notSaved", { reason: reason() });
  showListStatus(render);
  return render;
}

// Shows render()'s text about the list under the toolbar, in the page's language; null hides it.
function showListStatus(render) {
  showText(listStatusEl, render);
  listStatusEl.hidden = render === null;
}

// Stores the changed list and sends it. A change that cannot be stored is not kept: the list
// and its rows go back to what was stored last, the window says why, and the next change
// stores the whole list again. Returns what renders the error shown, or null when stored.
export function listChanged() {
  const fault = saveMessages();
  if (fault !== null) {
    revertMessages();
    return showTakenBack(fault);
  }
  showListStatus(null);
  updateCounts();
  sendConfig();
  return null;
}

// "5 actifs" with the number in its own element, as the language words it.
function showCount(numberEl, key, count) {
  const [before, after = ""] = t(key, { count }).split(formatNumber(count));
  numberEl.textContent = formatNumber(count);
  numberEl.parentElement.replaceChildren(before, numberEl, after);
}

function updateCounts() {
  showCount(countActiveEl, "counts.active", messages.filter((m) => m.active).length);
  showCount(countTotalEl, "counts.total", messages.length);
}

function showEmpty() {
  const empty = document.createElement("li");
  empty.className = "msg-empty";
  showText(empty, () => t("messages.empty"));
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
  editBtn.addEventListener("click", () => (commitEdit ? commitEdit(CONFIRMED) : edit()));
  row.querySelector(".act.del").addEventListener("click", () => deleteMessage(row, msg));
  return edit;
}

// The refusal of an edit whose text is over the cap: the field stays open with the text while
// the user confirmed it, so that nothing typed is lost; an edit left otherwise keeps the text the
// record had.
function tooLongText(text, stillOpen) {
  const params = { max: formatNumber(MAX_TEXT_CHARS), count: formatNumber([...text].length) };
  return () => t(stillOpen ? "messages.tooLong" : "messages.tooLongKept", params);
}

// What Enter and the confirm button pass to an edit's commit function.
const CONFIRMED = true;

// Returns the commit function of the new edit; it runs once, whatever triggers it first, but a
// confirmed text over the cap leaves the field open.
function beginEdit(row, msg, onEnd) {
  const editBtn = row.querySelector(".act.edit");
  const textEl = row.querySelector(".msg-text");
  const input = document.createElement("input");
  input.type = "text";
  input.className = "msg-edit";
  input.setAttribute("aria-label", t("messages.editField"));
  input.value = msg.text;

  row.classList.add("editing");
  editBtn.classList.add("confirm");
  editBtn.title = t("messages.confirm");
  setIcon(editBtn, "check");
  textEl.replaceWith(input);

  let ended = false;
  const commit = (confirmed = false) => {
    if (ended) return;
    const text = trimText(input.value);
    // A text stored before the cap existed may still be committed as it is.
    const tooLong = text !== trimText(msg.text) && isTooLong(text);
    input.toggleAttribute("aria-invalid", tooLong);
    if (tooLong && confirmed) {
      showListStatus(tooLongText(text, true));
      return;
    }
    ended = true;
    openEdits.delete(commit);
    if (text !== "" && !tooLong) msg.text = text;
    textEl.textContent = msg.text;
    input.replaceWith(textEl);
    row.classList.remove("editing");
    editBtn.classList.remove("confirm");
    editBtn.title = t("messages.edit");
    setIcon(editBtn, "pencil");
    onEnd();
    if (listChanged() === null && tooLong) showListStatus(tooLongText(text, false));
  };
  input.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      commit(CONFIRMED);
    } else if (event.key === "Escape") {
      input.value = msg.text;
      commit();
    }
  });
  input.addEventListener("blur", () => commit());
  input.focus();
  input.select();
  openEdits.add(commit);
  return commit;
}

// A long list paints its first rows at once and builds the others in later tasks, so that the
// window shows and answers within moments whatever the list's length.
const FIRST_ROWS = 60;
const ROWS_PER_TASK = 400;
let laterRows = null; // { next, end, timer }: rows of messages[next, end) still to build

function appendRowRange(from, to, entrance) {
  const rows = document.createDocumentFragment();
  for (let i = from; i < to; ++i) {
    const { row } = createRow(messages[i]);
    if (entrance) {
      row.classList.add("enter");
      row.style.animationDelay = `${Math.min(ENTRANCE_STEP_MS * i, ENTRANCE_MAX_MS)}ms`;
    }
    rows.append(row);
  }
  listEl.append(rows);
}

function buildLaterRows() {
  const { next, end } = laterRows;
  const to = Math.min(next + ROWS_PER_TASK, end);
  appendRowRange(next, to, false);
  laterRows = to < end ? { next: to, end, timer: setTimeout(buildLaterRows, 0) } : null;
}

// Builds every row still to come now: before rows are appended or the list is built again.
function finishLaterRows() {
  if (!laterRows) return;
  clearTimeout(laterRows.timer);
  appendRowRange(laterRows.next, laterRows.end, false);
  laterRows = null;
}

function renderList({ entrance }) {
  if (laterRows) clearTimeout(laterRows.timer);
  laterRows = null;
  if (messages.length === 0) {
    showEmpty();
    return;
  }
  listEl.replaceChildren();
  const first = Math.min(FIRST_ROWS, messages.length);
  appendRowRange(0, first, entrance);
  if (first < messages.length) {
    laterRows = { next: first, end: messages.length, timer: setTimeout(buildLaterRows, 0) };
  }
}

// Appends the records' rows in one batch, without entrance; returns the last one's edit
// function. The empty state is looked for once per batch, so that an import stays linear.
export function appendRows(msgs) {
  if (msgs.length === 0) return null;
  finishLaterRows();
  if (listEl.firstElementChild?.classList.contains("msg-empty")) listEl.replaceChildren();
  const batch = document.createDocumentFragment();
  let last = null;
  for (const msg of msgs) {
    last = createRow(msg);
    batch.append(last.row);
  }
  listEl.append(batch);
  return last;
}

function addMessage() {
  const msg = makeRecord(t("messages.new"), true);
  if (roomFor([msg]) === 0) {
    showListStatus(() => t("messages.full", { cap: t("list.cap") }));
    return;
  }
  appendMessages([msg]);
  const { row, edit } = appendRows([msg]);
  row.scrollIntoView({ block: "nearest" });
  if (listChanged() === null) edit();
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
  listStatusEl = byId("list-status");
  byId("add-msg").addEventListener("click", addMessage);
  byId("test-now").addEventListener("click", async () => {
    await sendConfig();
    await sendCommand("qmr-flash-now");
  });
  window.addEventListener("quilmara-closing", finishPendingChanges);
  whenCopyRefused((reason) => {
    showTakenBack(reason);
    sendConfig();
  });
  followLanguage(relabel);
  // A row holds its fill only while it enters; afterwards its own styles (the delete fade) rule.
  listEl.addEventListener("animationend", (event) => event.target.classList.remove("enter"));
}

// The list as loaded, with flashing off.
export function showMessages() {
  renderList({ entrance: true });
  updateCounts();
  setRunning(false);
  showListStatus(
    droppedAtLoad === 0
      ? null
      : () => t("messages.notLoaded", { cap: t("list.cap"), count: droppedAtLoad }),
  );
}

// After a change of language: the counts, and the rows' buttons, the new rows' included.
function relabel() {
  updateCounts();
  prototypeRow = null;
  for (const button of listEl.querySelectorAll(".act.edit")) {
    const label = t(button.classList.contains("confirm") ? "messages.confirm" : "messages.edit");
    button.title = label;
    button.setAttribute("aria-label", t("messages.edit"));
  }
  for (const button of listEl.querySelectorAll(".act.del")) {
    button.title = t("messages.delete");
    button.setAttribute("aria-label", t("messages.delete"));
  }
  for (const input of listEl.querySelectorAll(".msg-edit")) {
    input.setAttribute("aria-label", t("messages.editField"));
  }
}
