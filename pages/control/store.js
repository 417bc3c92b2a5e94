// The message list: held in the page's memory for its whole life, stored whole in local storage.
// The engine writes local storage to the disk some seconds after a change, so each stored
// version is also handed to the native side, which has it on the disk before it answers; the
// next load takes that copy when local storage has fallen behind it.
import { invoke } from "../shared/event.js";
import { t } from "./i18n.js";

const STORE_KEY = "quilmara.messages.v1";

// The list of a first start, in the language of that start (catalogue keys
// messages.default.1 to 7); once there, they are the user's messages and never change language.
const DEFAULT_ACTIVE = [true, true, true, true, true, false, false];

// The list's cap. Local storage holds 5,242,880 UTF-16 code units per origin and the command
// channel refuses messages over 4 MiB; every message the page sends about the list (the stored
// form, the configuration, an export) is at most the stored JSON text plus a few bytes. A UTF-16
// code unit never takes fewer UTF-8 bytes, so 3 MiB of stored JSON in UTF-8 keeps a margin of
// 1 MiB to the channel and of 40 % to the storage quota.
export const MAX_MESSAGES = 10000;
export const MAX_STORED_BYTES = 3 * 1024 * 1024;
// A message's cap, in characters as the user counts them: code points, so that an emoji or a
// letter outside the basic plane counts once, not as the two UTF-16 units it is stored in. A flash
// lasts a few milliseconds: a longer text could only be shown too small to be read. Texts stored
// before the cap existed are kept and shown at the largest size that fits.
export const MAX_TEXT_CHARS = 500;

// Counts no further than needed: a text has at least as many UTF-16 units as code points.
export const isTooLong = (text) =>
  text.length > MAX_TEXT_CHARS && [...text].length > MAX_TEXT_CHARS;

// The other modules read the list through this binding; only this module replaces it.
export let messages = [];
// The JSON text of the list as it was last stored (or loaded): what a failed change goes back to.
let storedJson = "[]";
// Records of a damaged store that did not fit under the cap at load.
export let droppedAtLoad = 0;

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
  return DEFAULT_ACTIVE.map((active, i) => record(newId(), t(`messages.default.${i + 1}`), active));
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

// Unicode white space and the invisible marks editors leave (byte-order mark, zero-width space,
// direction marks, word joiner): dropped at both ends of a text, here and by the native import.
const EDGE_BLANKS = new Set(
  "\t\n\v\f\r \u0085\u00a0\u1680\u180e\u2000\u2001\u2002\u2003\u2004\u2005\u2006" +
    "\u2007\u2008\u2009\u200a\u200b\u200e\u200f\u2028\u2029\u202f\u205f\u2060\u3000\ufeff",
);

export function trimText(text) {
  let start = 0;
  let end = text.length;
  while (start < end && EDGE_BLANKS.has(text[start])) ++start;
  while (end > start && EDGE_BLANKS.has(text[end - 1])) --end;
  return text.slice(start, end);
}

// Two texts are the same message when they are equal trimmed and in Unicode NFC, so that a
// decomposed "é" meets the composed one.
export function sameTextKey(text) {
  return trimText(text).normalize("NFC");
}

// UTF-8 length of a string, without building the bytes.
export function utf8Length(text) {
  let bytes = text.length;
  for (let i = 0; i < text.length; ++i) {
    const unit = text.charCodeAt(i);
    if (unit >= 0x800 && (unit < 0xd800 || unit > 0xdfff)) bytes += 2;
    else if (unit >= 0x80) bytes += 1; // two bytes, or one half of a pair's four
  }
  return bytes;
}

// What a record adds to the stored JSON text, its separating comma included.
export function storedSize(msg) {
  return utf8Length(JSON.stringify(msg)) + 1;
}

// The longest beginning of `list` that fits under the cap.
function withinCap(list) {
  let bytes = 1; // the brackets, less the first record's comma
  let count = 0;
  while (count < list.length && count < MAX_MESSAGES) {
    bytes += storedSize(list[count]);
    if (bytes > MAX_STORED_BYTES) break;
    ++count;
  }
  return count === list.length ? list : list.slice(0, count);
}

// The stored list, or null when nothing usable is stored.
function readStored() {
  let stored = null;
  try {
    stored = localStorage.getItem(STORE_KEY);
  } catch {
    stored = null;
  }
  if (stored) {
    try {
      return fromStored(JSON.parse(stored));
    } catch {
      // Not JSON: the defaults, silently.
    }
  }
  return null;
}

// The copy keeps the hashes of the versions stored last, newest first: local storage that
// holds one of them has fallen behind the copy; local storage that holds none of them was
// written after it (the copy of a change made as the program closed may not have been written).
const RECENT_VERSIONS = 100;
let recentVersions = [];

async function versionHash(json) {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(json));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

async function readCopy() {
  try {
    const copy = await invoke("plugin:messages|read_copy");
    const list = fromStored(copy?.list);
    if (list && Array.isArray(copy.recent)) return { list, recent: copy.recent };
  } catch (error) {
    console.error("[quilmara] message list copy not read:", error);
  }
  return null;
}

// The list local storage holds, or the copy when local storage has fallen behind it.
async function newestList() {
  const stored = readStored();
  const copy = await readCopy();
  if (!copy) return stored;
  recentVersions = copy.recent.slice(0, RECENT_VERSIONS);
  if (stored) {
    const hash = await versionHash(JSON.stringify(stored));
    if (hash === copy.recent[0] || !copy.recent.includes(hash)) return stored;
  }
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify(copy.list));
  } catch (error) {
    console.error("[quilmara] message list not saved:", error);
  }
  return copy.list;
}

export async function loadMessages() {
  const list = (await newestList()) ?? defaultList();
  messages = withinCap(list);
  droppedAtLoad = list.length - messages.length;
  storedJson = JSON.stringify(messages);
  copiedJson = storedJson;
}

// What the page shows, as a function that renders it in the page's language.
function storageFault(error) {
  if (error?.name === "QuotaExceededError") return () => t("list.storageFull");
  if (error?.name === "SecurityError") return () => t("list.storageRefused");
  return () => t("list.storageFailed");
}

// Stores the whole list. Returns null, or why it could not (a function that renders the reason
// in the page's language): then nothing was stored, and the caller takes the list back with
// revertMessages().
export function saveMessages() {
  const json = JSON.stringify(messages);
  if (messages.length > MAX_MESSAGES || utf8Length(json) > MAX_STORED_BYTES) {
    return () => t("list.wouldExceed", { cap: t("list.cap") });
  }
  try {
    localStorage.setItem(STORE_KEY, json);
  } catch (error) {
    console.error("[quilmara] message list not saved:", error);
    return storageFault(error);
  }
  storedJson = json;
  keepCopy(json);
  return null;
}

// Puts back the list as it was last stored.
export function revertMessages() {
  messages = fromStored(JSON.parse(storedJson)) ?? [];
}

// The copy: one write at a time, and only the newest version waits for it.
let copiedJson = "[]"; // the version the copy holds, or the one loaded
let copying = false;
let waitingCopy = null;
let onCopyRefused = () => {};

// `handler(reason)` runs when a copy could not be written, after the list went back to the
// version the copy holds; reason() renders why.
export function whenCopyRefused(handler) {
  onCopyRefused = handler;
}

function keepCopy(json) {
  waitingCopy = json;
  if (!copying) writeCopies();
}

async function writeCopies() {
  copying = true;
  while (waitingCopy !== null) {
    const json = waitingCopy;
    waitingCopy = null;
    try {
      // The first copy of this load also names the version it follows, which local storage may
      // still hold on the disk.
      if (recentVersions.length === 0) recentVersions = [await versionHash(copiedJson)];
      const hash = await versionHash(json);
      const recent = [hash, ...recentVersions.filter((h) => h !== hash)].slice(0, RECENT_VERSIONS);
      await invoke("plugin:messages|keep_copy", { list: JSON.parse(json), recent });
      recentVersions = recent;
      copiedJson = json;
    } catch (error) {
      waitingCopy = null;
      takeBackToCopy(error);
    }
  }
  copying = false;
}

// The changes since the copy's version are not kept: a later load would find local storage
// ahead of a copy that cannot follow, and could not tell which one the user last saw.
function takeBackToCopy(error) {
  console.error("[quilmara] message list copy not written:", error);
  messages = fromStored(JSON.parse(copiedJson)) ?? [];
  storedJson = copiedJson;
  try {
    localStorage.setItem(STORE_KEY, copiedJson);
  } catch (storageError) {
    console.error("[quilmara] message list not saved:", storageError);
  }
  // The native side says why in the page's language; the command channel's own refusals are
  // in English, and only said on the console.
  const text = String(error);
  onCopyRefused(() =>
    text.startsWith(t("list.copyNotWritten")) ? text : `${t("list.copyNotWritten")}.`,
  );
}

export function makeRecord(text, active) {
  return record(newId(), text, active);
}

// How many of `records`, from the first, the list can take under its cap.
export function roomFor(records) {
  let bytes = utf8Length(JSON.stringify(messages)) + (messages.length === 0 ? -1 : 0);
  let count = 0;
  while (count < records.length && messages.length + count < MAX_MESSAGES) {
    bytes += storedSize(records[count]);
    if (bytes > MAX_STORED_BYTES) break;
    ++count;
  }
  return count;
}

export function appendMessages(records) {
  for (const msg of records) messages.push(msg);
}

export function removeMessage(id) {
  messages = messages.filter((m) => m.id !== id);
}
