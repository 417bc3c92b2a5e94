// Instrumentation injected into the overlay page before its own script (never part of the
// product): queued random numbers, optionally held timers, and a record of every flash with the
// state in which each of its animation frames was left for painting.
#pragma once

namespace overlay_probe {

// window.__probe:
//   random: numbers Math.random returns first, in order; real random numbers once it is empty.
//   holdTimers: when true, timers the overlay script arms are held, not run: pending() lists
//     their delays, fire() runs the one due first. Held timers stand for time passing: firing
//     one moves the page's clock (performance.now() and frame timestamps) on to its due time.
//   advanceTo(t): runs the held timers due by t, in order, then moves the clock on to t.
//   timers: every timer the overlay script armed: {delay, armedAt, firedAt}.
//   flashes: one entry per flash: a frame loop started outside a frame, or the text shown again
//     in the frame after the one that hid it (a flash that waited for the previous one's end):
//     {start, text, cutShort, frames: [{t, opacity}]}: start is the page's clock as the page
//     last read it before its loop began, or that frame's timestamp; opacity as the frame's
//     callbacks left it, noted for the latest flash, whose text is the one on screen. cutShort:
//     an earlier flash's loop still ran when this one began, and may hide it at the earlier
//     deadline.
//   painted(i): how many frames of flash i ended with opacity 1.
//   holdFrames: when true, animation frames are held, not run: frame(t) runs the callbacks asked
//     for so far as one frame with timestamp t, as the engine runs a frame's callbacks.
//   idle(): no frame loop is running.
//   afterFrame(): resolves in a task just after the next frame's callbacks, that is about a whole
//     frame before the following one.
//   gateQuestions: how many times the page has asked the native gate whether a scheduled flash may
//     show. answered(): resolves once every question asked so far has had its answer acted on
//     (the flash begun or skipped). A scheduled flash begins only after its answer, which comes
//     over the web channel in another task, so tests that fire timers wait for it.
inline constexpr const char* kScript = R"js((() => {
  const probe = { random: [], holdTimers: false, holdFrames: false, timers: [], flashes: [] };
  let inFrame = false;
  let framesAsked = 0;
  window.__probe = probe;

  const realRandom = Math.random;
  Math.random = () => (probe.random.length > 0 ? probe.random.shift() : realRandom());

  // The page's clock: the real one plus the time that fired held timers skipped.
  let skipped = 0;
  const realNow = performance.now.bind(performance);
  const clock = () => realNow() + skipped;
  let lastRead = null; // by the page: the probe's own readings go through clock()
  performance.now = () => (lastRead = clock());

  const realSetTimeout = window.setTimeout.bind(window);
  const realClearTimeout = window.clearTimeout.bind(window);
  const held = new Map();
  let nextHeldId = 1e9;
  const fromOverlay = () => /\/assets\/overlay-[\w-]+\.js/.test(new Error().stack);
  window.setTimeout = (fn, delay, ...args) => {
    if (!fromOverlay()) return realSetTimeout(fn, delay, ...args);
    const entry = { delay, armedAt: clock(), firedAt: null };
    probe.timers.push(entry);
    const run = () => {
      entry.firedAt = clock();
      fn(...args);
    };
    if (!probe.holdTimers) return realSetTimeout(run, delay);
    held.set(nextHeldId, { delay, run, due: entry.armedAt + (Number(delay) > 0 ? Number(delay) : 0) });
    return nextHeldId++;
  };
  window.clearTimeout = (id) => {
    if (!held.delete(id)) realClearTimeout(id);
  };
  probe.pending = () => [...held.values()].map((timer) => timer.delay);
  const firstDue = () => {
    let first = null;
    for (const entry of held) if (first === null || entry[1].due < first[1].due) first = entry;
    return first;
  };
  probe.fire = () => {
    const [id, timer] = firstDue();
    held.delete(id);
    skipped += Math.max(timer.due - clock(), 0);
    timer.run();
  };
  probe.advanceTo = (t) => {
    while (held.size > 0 && firstDue()[1].due <= t) probe.fire();
    skipped += Math.max(t - clock(), 0);
  };

  const engineRequestFrame = window.requestAnimationFrame.bind(window);
  let heldFrame = [];
  probe.frame = (t) => {
    const callbacks = heldFrame;
    heldFrame = [];
    for (const callback of callbacks) callback(t);
  };
  const element = () => document.getElementById("flash");
  const record = (t) => {
    let flash = probe.flashes[probe.flashes.length - 1];
    const opacity = element().style.opacity;
    const last = flash.frames[flash.frames.length - 1];
    if (opacity === "1" && last !== undefined && last.t !== t && last.opacity === "0") {
      flash = { start: t, text: element().textContent, cutShort: false, frames: [] };
      probe.flashes.push(flash);
    }
    const frames = flash.frames;
    if (frames.length > 0 && frames[frames.length - 1].t === t) frames[frames.length - 1].opacity = opacity;
    else frames.push({ t, opacity });
  };
  window.requestAnimationFrame = (callback) => {
    if (!inFrame) {
      // The moment the page took as the flash's start: the clock as it read it last, just before
      // it asked for the frame. A fresh reading here could come later by however long the system
      // kept the page from running in between, and make a gap look short.
      const start = lastRead ?? clock();
      const text = element().textContent;
      probe.flashes.push({ start, text, cutShort: framesAsked > 0, frames: [] });
    }
    framesAsked += 1;
    const run = (t) => {
      framesAsked -= 1;
      inFrame = true;
      try {
        callback(t);
      } finally {
        inFrame = false;
        record(t);
      }
    };
    if (!probe.holdFrames) return engineRequestFrame((realT) => run(realT + skipped));
    heldFrame.push(run);
    return heldFrame.length;
  };
  probe.idle = () => framesAsked === 0;

  // The gate's questions and answers are followed on the channel's own messages, as JSON: a
  // question is a call whose text names the gate's command, its answer the reply with its id.
  const GATE_CALL = '"cmd":"plugin:overlay|may_flash"';
  const unanswered = new Set();
  let settling = 0;
  let answerWaiters = [];
  probe.gateQuestions = 0;
  const asking = () => unanswered.size + settling;
  const release = () => {
    if (asking() === 0) for (const resolve of answerWaiters.splice(0)) resolve();
  };
  const realStringify = JSON.stringify;
  const realParse = JSON.parse;
  JSON.stringify = function (value, ...rest) {
    const call = value?.args?.[0];
    if (typeof call === "string" && call.includes(GATE_CALL)) {
      unanswered.add(realParse(call).id);
      probe.gateQuestions += 1;
    }
    return realStringify.call(this, value, ...rest);
  };
  JSON.parse = function (...args) {
    const value = realParse.apply(this, args);
    if (value?.kind === "reply" && unanswered.delete(value.id)) {
      // The page acts on the answer in the microtasks after this task; a task later it has.
      settling += 1;
      realSetTimeout(() => {
        settling -= 1;
        release();
      }, 0);
    }
    return value;
  };
  probe.answered = () =>
    new Promise((resolve) => {
      answerWaiters.push(resolve);
      release();
    });
  probe.afterFrame = () =>
    new Promise((resolve) => engineRequestFrame(() => realSetTimeout(resolve, 0)));
  probe.painted = (i) => probe.flashes[i].frames.filter((frame) => frame.opacity === "1").length;
})();)js";

}  // namespace overlay_probe
