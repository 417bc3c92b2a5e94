// The pages' way to the native side: commands, events between windows, channels and resources.
// Built on the four operations that the window shell injects into every page before its scripts.

const layer = () => {
  const api = window.__quilmara;
  if (!api) throw new Error("the window shell's call layer is missing");
  return api;
};

export function invoke(cmd, args = {}, options) {
  return layer().invoke(cmd, args, options);
}

export class Channel {
  #pending = new Map();
  #next = 0;
  onmessage = () => {};

  constructor(onmessage) {
    if (onmessage) this.onmessage = onmessage;
    this.id = layer().registerCallback((numbered) => this.#receive(numbered), false);
  }

  // Messages may be handed over out of order; they reach onmessage strictly by index.
  #receive({ index, message }) {
    this.#pending.set(index, message);
    while (this.#pending.has(this.#next)) {
      const next = this.#pending.get(this.#next);
      this.#pending.delete(this.#next);
      this.#next += 1;
      this.onmessage(next);
    }
  }

  toJSON() {
    return `__CHANNEL__:${this.id}`;
  }
}

export class Resource {
  #rid;

  constructor(rid) {
    this.#rid = rid;
  }

  get rid() {
    return this.#rid;
  }

  close() {
    return invoke("plugin:resources|close", { rid: this.#rid });
  }
}

// JSON.stringify writes a lone UTF-16 surrogate (text cut in the middle of a character) as an
// escape that no strict JSON reader accepts; such a payload would never arrive. It becomes
// U+FFFD, as any other invalid text does. An escaped backslash before "u" is left alone.
const LONE_SURROGATE = /(?<!\\)((?:\\\\)*)\\ud[89a-f][0-9a-f]{2}/g;

// Resolves once the shell has taken the event for every web view labelled `label`.
export function emitTo(label, event, payload) {
  return invoke("plugin:event|emit_to", {
    target: { kind: "AnyLabel", label },
    event,
    payload: JSON.stringify(payload === undefined ? null : payload).replace(
      LONE_SURROGATE,
      "$1\\ufffd",
    ),
  });
}

async function unlisten(event, eventId) {
  layer().releaseListener(event, eventId);
  await invoke("plugin:event|unlisten", { event, eventId });
}

// Calls handler({ event, id, payload }) for every `event` from any sender; resolves to a
// function that stops listening.
export async function listen(event, handler) {
  const callback = layer().registerCallback(handler, false);
  let eventId;
  try {
    eventId = await invoke("plugin:event|listen", {
      event,
      target: { kind: "Any" },
      handler: callback,
    });
  } catch (error) {
    layer().releaseCallback(callback);
    throw error;
  }
  return () => unlisten(event, eventId);
}
