// Injected into every page before its own scripts: the page's only way to the native side.
// The invocation key lives in this closure and nowhere a page script can read it.
(() => {
  const KEY = "@INVOCATION_KEY@";
  const callbacks = new Map();
  const pending = new Map();
  const listeners = new Map(); // event name -> Map(listener id -> callback id)
  const queued = [];
  let nextCallback = 1;
  let nextCall = 1;
  let bridge = null;

  const send = (text) => (bridge ? bridge.call(text) : queued.push(text));

  function registerCallback(fn, once = false) {
    const id = nextCallback++;
    callbacks.set(id, { fn, once });
    return id;
  }

  function releaseCallback(id) {
    callbacks.delete(id);
  }

  function releaseListener(event, listenerId) {
    const ofEvent = listeners.get(event);
    const callback = ofEvent?.get(listenerId);
    if (callback === undefined) return;
    ofEvent.delete(listenerId);
    callbacks.delete(callback);
  }

  function invoke(cmd, args = {}, options = undefined) {
    void options;
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, {
        resolve(value) {
          if (cmd === "plugin:event|listen") {
            if (!listeners.has(args.event)) listeners.set(args.event, new Map());
            listeners.get(args.event).set(value, args.handler);
          }
          resolve(value);
        },
        reject,
      });
      send(JSON.stringify({ key: KEY, id, cmd, args }));
    });
  }

  function receive(text) {
    const message = JSON.parse(text);
    if (message.kind === "reply") {
      const call = pending.get(message.id);
      if (!call) return;
      pending.delete(message.id);
      if (message.ok) call.resolve(message.value);
      else call.reject(message.error);
    } else if (message.kind === "callback") {
      const entry = callbacks.get(message.cb);
      if (!entry) return;
      if (entry.once) callbacks.delete(message.cb);
      entry.fn(message.data);
    }
  }

  new QWebChannel(qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge;
    bridge.deliver.connect(receive);
    for (const text of queued.splice(0)) bridge.call(text);
  });

  Object.defineProperty(window, "__quilmara", {
    value: Object.freeze({ invoke, registerCallback, releaseCallback, releaseListener }),
  });

  // Links meant to leave the page open in the system's default handler instead.
  const OPENED_SCHEMES = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!link || !link.href) return;
    const newWindow = link.target === "_blank" || event.ctrlKey || event.shiftKey;
    if (!newWindow || !OPENED_SCHEMES.includes(new URL(link.href).protocol)) return;
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: link.href }).catch((error) =>
      console.error("opening a link failed:", error),
    );
  });
})();
