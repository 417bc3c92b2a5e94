// The message list: held in the page's memory for its whole life, stored whole in local storage.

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

// The other modules read the list through this binding; only this module replaces it.
export let messages = [];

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

function readStored() {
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

export function loadMessages() {
  messages = readStored();
}

export function saveMessages() {
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify(messages));
  } catch (error) {
    console.error("[quilmara] message list not saved:", error);
  }
}

export function appendMessage(text, active) {
  const msg = record(newId(), text, active);
  messages.push(msg);
  return msg;
}

export function removeMessage(id) {
  messages = messages.filter((m) => m.id !== id);
}
