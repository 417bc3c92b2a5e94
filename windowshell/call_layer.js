// Injected into the top document of every page before its own scripts. Every such document first
// announces itself to the window shell, which from then on takes messages from that document
// only and answers only it. A document of the page origin then gets the call layer, its only way
// to the native side; no other document gets it, nor the invocation key.
//
// The key is not hidden from the scripts of the document that holds it: any of them can replace
// JSON.stringify or wrap the transport and read the messages. What protects the channel is that
// the shell hands the key to documents of the page origin only, where only our own packaged
// scripts run, and that it judges every message by the origin of the document that sent it.
(() => {
  if (window !== window.top || typeof qt === "undefined" || !qt.webChannelTransport) return;
  const ours = `${location.protocol}//${location.host}` === "@PAGE_ORIGIN@";

  const callbacks = new Map();
  const pending = new Map();
  const listeners = new Map(); // event name -> Map(listener id -> callback id)
  const queued = [];
  let nextCallback = 1;
  let nextCall = 1;
  let bridge = null;
  let key = null;
  let documentId = 0;

  const message = ({ id, cmd, args }) =>
    `{"key":${JSON.stringify(key)},"doc":${documentId},"id":${id},"cmd":${JSON.stringify(cmd)},` +
    `"args":${args}}`;

  function settle(id, ok, value) {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (ok) call.resolve(value);
    else call.reject(value);
  }

  function send(call) {
    if (!bridge) queued.push(call);
    else if (key) bridge.call(message(call));
    else settle(call.id, false, "this document may not call the window shell");
  }

  function receive(text) {
    const answer = JSON.parse(text);
    if (answer.doc !== documentId) return; // meant for a document this window showed before
    if (answer.kind === "reply") {
      settle(answer.id, answer.ok, answer.ok ? answer.value : answer.error);
    } else if (answer.kind === "callback") {
      const entry = callbacks.get(answer.cb);
      if (!entry) return;
      if (entry.once) callbacks.delete(answer.cb);
      entry.fn(answer.data);
    }
  }

  new QWebChannel(qt.webChannelTransport, (channel) => {
    const shell = channel.objects.bridge;
    shell.open((opened) => {
      if (!ours) return;
      ({ key, doc: documentId } = JSON.parse(opened));
      shell.deliver.connect(receive);
      bridge = shell;
      for (const call of queued.splice(0)) send(call);
    });
  });
  if (!ours) return;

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
      let text;
      try {
        text = JSON.stringify(args) ?? "null";
      } catch (error) {
        reject(`command arguments cannot be sent: ${error?.message ?? error}`);
        return;
      }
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
      send({ id, cmd: String(cmd), args: text });
    });
  }

  Object.defineProperty(window, "__quilmara", {
    value: Object.freeze({ invoke, registerCallback, releaseCallback, releaseListener }),
  });

  // The window never leaves its page: links to the web, to mail and to the telephone open in the
  // system's default handler instead.
  const OPENED_SCHEMES = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!link || !link.href || !OPENED_SCHEMES.includes(new URL(link.href).protocol)) return;
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: link.href }).catch((error) =>
      console.error("opening a link failed:", error),
    );
  });
})();
