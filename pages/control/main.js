import { Channel, emitTo, invoke } from "./event-9h3ri8hZ.js";

// ---- Message list store -------------------------------------------------------------------

const STORE_KEY = "quilmara.messages.v1";

const DEFAULT_TEXTS = [
  ["Je suis en excellente santé", true],
  ["Je rééquilibre mon énergie intérieure", true],
  ["Je clarifie ma mission de vie", true],
  ["Chaque jour, je vais de mieux en mieux", true],
  ["Les pensées positives prennent la première place", true],
  ["Je mérite ce qu'il y a de meilleur", false],
  ["Mon corps se régénère à chaque instant", false],
];

function newId() {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
    return crypto.randomUUID();
  }
  return String(Math.random()).slice(2);
}

// Building records in one place keeps the stored member order id, text, active.
function record(id, text, active) {
  return { id, text, active };
}

function defaultList() {
  return DEFAULT_TEXTS.map(([text, active]) => record(newId(), text, active));
}

function isRecord(value) {
  return (
    value !== null &&
    typeof value === "object" &&
    typeof value.id === "string" &&
    typeof value.text === "string" &&
    typeof value.active === "boolean"
  );
}

// One bad element must not cost the user the rest of the list, so valid records are kept and
// only a value with nothing usable in it falls back to the defaults. An empty array is a list
// the user emptied on purpose.
function fromStored(parsed) {
  if (!Array.isArray(parsed)) return null;
  const kept = parsed.filter(isRecord).map((m) => record(m.id, m.text, m.active));
  return kept.length > 0 || parsed.length === 0 ? kept : null;
}

function loadMessages() {
  let stored = null;
  try {
    stored = localStorage.getItem(STORE_KEY);
  } catch {
    stored = null;
  }
  if (stored) {
    try {
      const list = fromStored(JSON.parse(stored));
      if (list) return list;
    } catch {
      // Not JSON: the defaults, silently.
    }
  }
  return defaultList();
}

function saveMessages(list) {
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify(list));
  } catch (error) {
    console.error("[quilmara] message list not saved:", error);
  }
}

// ---- Display configuration ------------------------------------------------------------------

const FONT_FAMILY = '"Times New Roman", serif';

const byId = (id) => document.getElementById(id);

function numberOf(input) {
  const n = input.valueAsNumber;
  return Number.isFinite(n) ? n : 0;
}

function positionBoxes() {
  return [...byId("pos-grid").querySelectorAll('input[type="checkbox"]')].sort(
    (a, b) => Number(a.dataset.pos) - Number(b.dataset.pos),
  );
}

function isOn(switchEl) {
  return switchEl.getAttribute("aria-checked") === "true";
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
  };
}

function sendConfig() {
  return emitTo("overlay", "qmr-config", buildConfig());
}

function sendCommand(event) {
  return emitTo("overlay", event, {});
}

// ---- Messages view --------------------------------------------------------------------------

let messages = [];
let running = false;
let listEl;
let countActiveEl;
let countTotalEl;
let powerEl;
let powerLabelEl;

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

function listChanged() {
  updateCounts();
  saveMessages(messages);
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

function setRunning(state) {
  running = state;
  powerEl.setAttribute("aria-checked", String(state));
  powerLabelEl.textContent = state ? "Actif" : "En pause";
  powerLabelEl.classList.toggle("running", state);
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
function appendRow(msg) {
  if (listEl.querySelector(".msg-empty")) listEl.replaceChildren();
  const created = createRow(msg);
  listEl.append(created.row);
  return created;
}

function addMessage() {
  const msg = record(newId(), "Nouvelle affirmation", true);
  messages.push(msg);
  const { row, edit } = appendRow(msg);
  row.scrollIntoView({ block: "nearest" });
  listChanged();
  edit();
}

async function deleteMessage(row, msg) {
  if (!(await confirmDelete(msg.text))) return;
  messages = messages.filter((m) => m.id !== msg.id);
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

// ---- Confirmation dialog --------------------------------------------------------------------

let pendingAnswer = null;

function confirmDelete(text) {
  answerDialog(false);
  byId("confirm-sub").textContent = `« ${text} »`;
  byId("confirm-modal").hidden = false;
  byId("confirm-cancel").focus();
  return new Promise((resolve) => {
    pendingAnswer = resolve;
  });
}

function answerDialog(yes) {
  const resolve = pendingAnswer;
  pendingAnswer = null;
  byId("confirm-modal").hidden = true;
  if (resolve) resolve(yes);
}

// ---- Settings view --------------------------------------------------------------------------

function setSwitch(switchEl, on) {
  switchEl.setAttribute("aria-checked", String(on));
}

// Each change is asked for once the one before it has answered: the facility runs its calls on
// worker threads, and two quick clicks must leave the entry as the last one said.
let autostartChanges = Promise.resolve();

function toggleAutostart(switchEl) {
  const on = !isOn(switchEl);
  setSwitch(switchEl, on);
  autostartChanges = autostartChanges.then(async () => {
    try {
      await invoke(on ? "plugin:autostart|enable" : "plugin:autostart|disable");
    } catch (error) {
      console.error("autostart toggle failed", error);
    }
  });
}

// ---- Message file ---------------------------------------------------------------------------

const counted = (n, one, many) => (n === 1 ? `1 ${one}` : `${n} ${many}`);

function showTransferStatus(text, failed = false) {
  const status = byId("transfer-status");
  status.textContent = text;
  status.classList.toggle("failed", failed);
}

// The file is chosen in the system's dialog and written by the native side.
async function exportMessages() {
  try {
    const result = await invoke("plugin:messages|export", { texts: messages.map((m) => m.text) });
    if (result === null) return;
    showTransferStatus(counted(result.count, "message exporté", "messages exportés"));
  } catch (error) {
    showTransferStatus(String(error), true);
  }
}

// Appends the file's messages that the list does not hold yet, active.
async function importMessages() {
  try {
    const texts = await invoke("plugin:messages|import");
    if (texts === null) return;
    const known = new Set(messages.map((m) => m.text.trim()));
    const added = [];
    for (const text of texts) {
      if (known.has(text)) continue;
      known.add(text);
      added.push(text);
    }
    for (const text of added) {
      const msg = record(newId(), text, true);
      messages.push(msg);
      appendRow(msg);
    }
    if (added.length > 0) listChanged();
    showTransferStatus(
      added.length === 0
        ? "Aucun nouveau message"
        : counted(added.length, "message ajouté", "messages ajoutés"),
    );
  } catch (error) {
    showTransferStatus(String(error), true);
  }
}

function showView(id) {
  for (const view of document.querySelectorAll(".view")) {
    view.classList.toggle("is-active", view.id === id);
  }
}

// ---- Self-update ----------------------------------------------------------------------------

// How a build whose installation belongs to the system's package manager refuses to install; it
// refuses before fetching any byte of the installer.
const PACKAGE_MANAGED = "This installation is updated through the system's package manager";

// Asks for a newer signed release and has it downloaded, verified and installed. On Windows the
// program ends while the installer starts, so the last line shows only where it does not.
async function runSelfUpdate() {
  try {
    const update = await invoke("plugin:updater|check", {});
    if (update === null) return;
    console.log("[quilmara] update " + update.currentVersion + " → " + update.version);
    try {
      await invoke("plugin:updater|download_and_install", {
        rid: update.rid,
        onEvent: new Channel(),
      });
    } catch (error) {
      if (!String(error).startsWith(PACKAGE_MANAGED)) throw error;
      console.log(
        "[quilmara] version " + update.version +
          " is available — install it with the system's package manager",
      );
      return;
    }
    console.log("[quilmara] update installed — applies on next launch");
  } catch (error) {
    console.warn("[quilmara] update check skipped:", error);
  }
}

// ---- Start-up -------------------------------------------------------------------------------

function start() {
  messages = loadMessages();

  listEl = byId("msg-list");
  countActiveEl = byId("count-active");
  countTotalEl = byId("count-total");
  powerEl = byId("power");
  powerLabelEl = byId("power-label");
  const testModeEl = byId("test-mode");
  running = false;

  byId("confirm-cancel").addEventListener("click", () => answerDialog(false));
  byId("confirm-ok").addEventListener("click", () => answerDialog(true));

  powerEl.addEventListener("click", async () => {
    const on = !running;
    setRunning(on);
    await sendConfig();
    await sendCommand(on ? "qmr-start" : "qmr-stop");
  });
  testModeEl.addEventListener("click", () => {
    setSwitch(testModeEl, !isOn(testModeEl));
    sendConfig();
  });

  const autostartEl = byId("autostart");
  invoke("plugin:autostart|is_enabled").then(
    (enabled) => setSwitch(autostartEl, enabled === true),
    () => {},
  );
  autostartEl.addEventListener("click", () => toggleAutostart(autostartEl));

  byId("add-msg").addEventListener("click", addMessage);
  byId("export-msgs").addEventListener("click", exportMessages);
  byId("import-msgs").addEventListener("click", importMessages);
  byId("test-now").addEventListener("click", async () => {
    await sendConfig();
    await sendCommand("qmr-flash-now");
  });

  for (const id of ["min-interval", "max-interval", "duration", "font-size", "color", "outline"]) {
    byId(id).addEventListener("input", () => sendConfig());
  }
  for (const box of positionBoxes()) box.addEventListener("change", () => sendConfig());

  window.addEventListener("quilmara-closing", finishPendingChanges);

  byId("to-settings").addEventListener("click", () => showView("view-settings"));
  byId("to-messages").addEventListener("click", () => showView("view-messages"));

  // A row holds its fill only while it enters; afterwards its own styles (the delete fade) rule.
  listEl.addEventListener("animationend", (event) => event.target.classList.remove("enter"));
  renderList();
  updateCounts();
  setRunning(false);
  sendConfig();
  runSelfUpdate();
  console.log("[quilmara] control ready · backend online");
}

start();
