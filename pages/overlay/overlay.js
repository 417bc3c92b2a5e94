import { invoke, listen } from "../shared/event.js";
import { mayShowScheduledFlash } from "./flash-gate.js";

const TEST_DURATION_MS = 550;
const MIN_SPAN_S = 0.1;
// Flashes more often than about once a second can trigger seizures in photosensitive people.
// The interval fields travel as typed (0, empty, negative, inverted while the user edits them),
// so whatever the configuration holds, no flash starts sooner than this after the last one: the
// fields' own lower bound. Test flashes keep the same distance.
const MIN_GAP_MS = 1000;
// Anchor of each grid cell as fractions of the viewport: column = index % 3, row = index / 3.
const COLUMN_X = [0.2, 0.5, 0.8];
const ROW_Y = [0.32, 0.68];

// No prototype: a payload member named "__proto__" is stored like any other unknown member.
const config = Object.assign(Object.create(null), {
  messages: [
    "Je suis en excellente santé",
    "Je rééquilibre mon énergie",
    "Je clarifie ma mission",
    "Chaque jour, je vais de mieux en mieux",
    "Les pensées positives prennent la première place",
  ],
  minInterval: 8,
  maxInterval: 12,
  durationMs: 12,
  positions: [true, false, true, true, false, true],
  fontFamily: '"Times New Roman", serif',
  fontSize: 35,
  color: "#ffffff",
  outline: "rgba(0,0,0,0.55)",
  testMode: false,
});

const flashElement = document.getElementById("flash");
let timer = null;
let testFlashTimer = null;
let lastFlashAt = -Infinity; // performance.now() when the last visible flash began

// A flash lasts whole refreshes of the monitor: the refresh period the system reports for it,
// checked against the frames the engine gives, read from the frames themselves (the median of the
// latest intervals between consecutive frames, which a dropped frame does not move). Where the
// engine ticks at another rate than the monitor's, its own frames are what can be counted.
const frameIntervals = [];
const FRAME_INTERVALS_KEPT = 31;
// Rates differ by a sixth or more (120 and 144 Hz, 60 and 75 Hz); timestamps by far less.
const PERIOD_AGREEMENT = 0.08;
let displayPeriod = null; // ms; null until the system has said
let mismatchNoted = false;

// Asked at load and after each flash: a monitor switched to another mode is followed.
function askDisplayPeriod() {
  invoke("plugin:overlay|refresh_rate")
    .then((hz) => {
      displayPeriod = typeof hz === "number" && hz > 0 ? 1000 / hz : null;
    })
    .catch(() => {
      displayPeriod = null;
    });
}
// Frame timestamps wobble by a fraction of a millisecond; without this slack 550 ms at 60 Hz
// (32.99 frames) would become 34 frames whenever one timestamp came a little early.
const FRAME_JITTER = 0.1;

function noteFrameInterval(ms) {
  frameIntervals.push(ms);
  if (frameIntervals.length > FRAME_INTERVALS_KEPT) frameIntervals.shift();
}

// Of an even count, the lower middle: a skipped frame only ever lengthens an interval, so with
// the two intervals of a first flash, one of them skipped, the upper one would double the frame.
function frameLength() {
  const sorted = [...frameIntervals].sort((a, b) => a - b);
  const measured = sorted[Math.floor((sorted.length - 1) / 2)];
  if (displayPeriod === null) return measured;
  if (Math.abs(measured - displayPeriod) <= PERIOD_AGREEMENT * displayPeriod) return displayPeriod;
  if (!mismatchNoted && frameIntervals.length === FRAME_INTERVALS_KEPT) {
    mismatchNoted = true;
    console.warn(
      `frames every ${measured.toFixed(2)} ms on a monitor refreshing every ` +
        `${displayPeriod.toFixed(2)} ms: flashes are counted in the engine's frames`,
    );
  }
  return measured;
}

// Whether a flash of `duration` has had its max(1, ceil(duration / frame)) frames, counted in
// frame lengths from the frame that painted it: a frame the engine skipped still showed the text.
function shownLongEnough(sincePainted, duration) {
  const frame = frameLength();
  return sincePainted / frame >= Math.max(1, duration / frame) - FRAME_JITTER;
}

const pick = (list) => list[Math.floor(Math.random() * list.length)];

// What one flash shows, drawn and fixed when it is asked for: a configuration that arrives while
// it waits or shows does not change it. Null when there is nothing to show.
function drawFlash(testDisplay) {
  const messages = config.messages.map((text) => text.trim()).filter((text) => text !== "");
  const cells = [0, 1, 2, 3, 4, 5].filter((index) => config.positions[index] === true);
  if (messages.length === 0 || cells.length === 0) return null;
  const text = pick(messages);
  const cell = pick(cells);
  return {
    text,
    cell,
    testDisplay,
    fontFamily: config.fontFamily,
    fontSize: config.fontSize + "px",
    color: config.color,
    stroke: "1px " + config.outline,
    duration: testDisplay ? TEST_DURATION_MS : config.durationMs,
  };
}

// Room kept free between a flash's text and the monitor's edges, in CSS pixels; the text's
// stroke and shadow reach a little past its box.
const EDGE_MARGIN = 16;
// A text too tall for the monitor even wrapped is made smaller; each try shrinks it a little more
// than the measure says, so that rounding cannot keep it just too big.
const SHRINK_SLACK = 0.98;
const SHRINK_TRIES = 8;

// The box the text takes on screen: the element's own box and, for a glyph wider than a line,
// the text itself.
function textBox() {
  const range = document.createRange();
  range.selectNodeContents(flashElement);
  const box = flashElement.getBoundingClientRect();
  const text = range.getBoundingClientRect();
  const left = Math.min(box.left, text.left);
  const top = Math.min(box.top, text.top);
  const right = Math.max(box.right, text.right);
  const bottom = Math.max(box.bottom, text.bottom);
  return { left, top, right, bottom, width: right - left, height: bottom - top };
}

// How far a span from `start` to `end` must move to lie within the margins of `size`.
function inward(start, end, size) {
  if (start < EDGE_MARGIN) return EDGE_MARGIN - start;
  if (end > size - EDGE_MARGIN) return size - EDGE_MARGIN - end;
  return 0;
}

// Keeps the whole text on the monitor: wider than the monitor, it is wrapped onto lines as wide as
// the monitor allows; still too tall, it is made smaller; then the box moves inward from its
// cell's anchor just as far as the margins need. Called with the text and styles in place.
function fitOnScreen() {
  const style = flashElement.style;
  style.whiteSpace = style.width = style.transform = "";
  const roomWidth = Math.max(innerWidth - 2 * EDGE_MARGIN, 1);
  const roomHeight = Math.max(innerHeight - 2 * EDGE_MARGIN, 1);
  let box = textBox();
  if (box.width > roomWidth) {
    style.whiteSpace = "normal";
    style.width = roomWidth + "px";
    box = textBox();
  }
  for (let tries = 0; tries < SHRINK_TRIES; tries++) {
    if (box.width <= roomWidth && box.height <= roomHeight) break;
    const size = parseFloat(getComputedStyle(flashElement).fontSize);
    const scale = Math.min(roomWidth / box.width, roomHeight / box.height) * SHRINK_SLACK;
    style.fontSize = size * scale + "px";
    box = textBox();
  }
  const dx = inward(box.left, box.right, innerWidth);
  const dy = inward(box.top, box.bottom, innerHeight);
  if (dx !== 0 || dy !== 0) {
    style.transform = `translate(calc(-50% + ${dx}px), calc(-50% + ${dy}px))`;
  }
}

// All flashes share the one element, so they take turns: one asked for while another is on
// screen waits until that one has been hidden, and no loop ever hides a later flash's text.
let onScreen = false;
let waiting = null;

// A scheduled flash asked for while another already waits is dropped; a test flash takes the
// waiting one's place unless that is a test flash too, as the user asked for it last.
function startFlash(testDisplay) {
  const next = drawFlash(testDisplay);
  if (next === null) return;
  if (!onScreen) {
    onScreen = true;
    show(next, null);
  } else if (waiting === null || (testDisplay && !waiting.testDisplay)) {
    waiting = next;
  }
}

// Puts the flash on screen and runs its frame loop. `frameTime` is the timestamp of the frame
// whose callbacks are running, when the flash begins inside one; that frame paints the text.
function show(next, frameTime) {
  const style = flashElement.style;
  flashElement.textContent = next.text;
  style.fontFamily = next.fontFamily;
  // A size the engine refuses leaves the page's own, not the one an earlier flash was fitted to.
  style.fontSize = "";
  style.fontSize = next.fontSize;
  style.color = next.color;
  style.webkitTextStroke = next.stroke;
  style.left = COLUMN_X[next.cell % 3] * 100 + "vw";
  style.top = ROW_Y[Math.floor(next.cell / 3)] * 100 + "vh";
  fitOnScreen();

  style.opacity = "1";
  // The distance between flashes holds from the moment the text shows.
  lastFlashAt = frameTime ?? performance.now();
  // A frame's callbacks run before that frame is painted, so the first frame is the one that
  // paints the text: it is never hidden there, and its timestamp is where the count begins.
  let paintedAt = frameTime;
  let previous = frameTime;
  const onFrame = (t) => {
    if (paintedAt === null) {
      paintedAt = previous = t;
    } else if (t > previous) {
      noteFrameInterval(t - previous);
      previous = t;
      if (shownLongEnough(t - paintedAt, next.duration)) {
        style.opacity = "0";
        askDisplayPeriod();
        showWaiting();
        return;
      }
    }
    requestAnimationFrame(onFrame);
  };
  requestAnimationFrame(onFrame);
}

// Called in the frame that hid the text: that frame paints no text, so the flashes stay apart,
// and the waiting one begins in the next. It keeps its place until then, so that one asked for
// meanwhile cannot begin right after it, closer than the distance between flashes allows.
function showWaiting() {
  if (waiting === null) {
    onScreen = false;
    return;
  }
  requestAnimationFrame((t) => {
    const next = waiting;
    waiting = null;
    show(next, t);
  });
}

// Milliseconds until a flash may start at `now`; 0 or less when it may start now.
const untilNextFlashAllowed = (now) => lastFlashAt + MIN_GAP_MS - now;

function armWait(now) {
  const span = Math.max(config.maxInterval - config.minInterval, MIN_SPAN_S);
  const wait = config.minInterval + Math.random() * span;
  timer = setTimeout(onTimer, Math.max(wait * 1000, untilNextFlashAllowed(now)));
}

function onTimer() {
  const now = performance.now();
  // A test flash may have started during the wait: this one waits for its turn.
  const tooSoonBy = untilNextFlashAllowed(now);
  if (tooSoonBy > 0) {
    timer = setTimeout(onTimer, tooSoonBy);
    return;
  }
  timer = null;
  // A flash that throws on a malformed configuration must not end the chain.
  try {
    askThenFlash();
  } finally {
    armWait(now);
  }
}

// A skipped flash is not kept for later; the chain goes on meanwhile. The answer comes within
// milliseconds and still counts if the chain was not stopped and no test flash took the turn.
function askThenFlash() {
  mayShowScheduledFlash(config).then((allowed) => {
    if (!allowed || timer === null || untilNextFlashAllowed(performance.now()) > 0) return;
    startFlash(config.testMode === true);
  });
}

// A test flash asked for too soon is shown as soon as it may be; asking again meanwhile adds none.
function flashNow() {
  const tooSoonBy = untilNextFlashAllowed(performance.now());
  if (tooSoonBy <= 0) {
    startFlash(true);
  } else if (testFlashTimer === null) {
    testFlashTimer = setTimeout(() => {
      testFlashTimer = null;
      flashNow();
    }, tooSoonBy);
  }
}

function stop() {
  if (timer === null) return;
  clearTimeout(timer);
  timer = null;
}

function start() {
  stop();
  armWait(performance.now());
}

const listenOrLog = (event, handler) =>
  listen(event, handler).catch((error) => console.error("listen " + event + " failed", error));

// Once it listens, the native side learns it: the control page then gives it the configuration
// and starts it while the switch is on, at start-up as after its renderer ended.
Promise.all([
  listenOrLog("qmr-config", (event) => Object.assign(config, event.payload)),
  listenOrLog("qmr-start", start),
  listenOrLog("qmr-stop", stop),
  listenOrLog("qmr-flash-now", flashNow),
])
  .then(() => invoke("plugin:overlay|listening"))
  .catch((error) => console.error("[quilmara] overlay not announced:", error));
askDisplayPeriod();
console.log("[quilmara-spike] overlay ready");
