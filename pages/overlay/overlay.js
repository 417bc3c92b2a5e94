import { misordered, withinBounds } from "../shared/bounds.js";
import { invoke, listen } from "../shared/event.js";
import { mayShowScheduledFlash } from "./flash-gate.js";

const TEST_DURATION_MS = 550;
const MIN_SPAN_S = 0.1;
// Flashes more often than about once a second can trigger seizures in photosensitive people, so
// no flash starts sooner than this after the last one, whatever asked for it: the intervals' own
// lower bound, kept for test flashes too.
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
// it waits or shows does not change it. Null when there is nothing to show. A scheduled flash is
// one the chain started, which a stop takes off the screen; a test display is shown for longer.
function drawFlash(testDisplay, scheduled) {
  const messages = config.messages.map((text) => text.trim()).filter((text) => text !== "");
  const cells = [0, 1, 2, 3, 4, 5].filter((index) => config.positions[index] === true);
  if (messages.length === 0 || cells.length === 0) return null;
  const text = pick(messages);
  const cell = pick(cells);
  return {
    text,
    cell,
    testDisplay,
    scheduled,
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
// A text too large for the monitor even wrapped is shown at the configured size divided by this
// ratio as few times as it takes to fit, found by measuring: wrapped text takes fewer lines as it
// gets smaller, so no single ratio of boxes tells the size. Each measure lays the text out in the
// frame that shows it, hence a bounded number of them.
const SIZE_STEP = 1.05;
const SIZE_MEASURES = 12;
// No smaller: below about half a pixel the engine lays lines out with no height, so that any text
// would seem to fit and show nothing. A text that fits at no larger size is shown at this one.
const MIN_FONT_PX = 1;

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

const fitsIn = (box, room) => box.width <= room.width && box.height <= room.height;

// How far a span from `start` to `end` must move to lie within the margins of `size`.
function inward(start, end, size) {
  if (start < EDGE_MARGIN) return EDGE_MARGIN - start;
  if (end > size - EDGE_MARGIN) return size - EDGE_MARGIN - end;
  return 0;
}

// How many steps below the configured size the text probably fits, from its box at that size:
// wrapped text grows in height with the square of its size (more lines, each taller), a glyph
// wider than a line in width with the size.
function stepsGuess(box, room) {
  const ratio = Math.min(Math.sqrt(room.height / box.height), room.width / box.width);
  return Math.max(1, Math.ceil(-Math.log(ratio) / Math.log(SIZE_STEP)));
}

// Outward from the guess in strides that double, towards larger text while it fits and smaller
// while it does not; once it has been found both too large and fitting, halving the steps left
// unknown, between `fewest` and `most`.
function nextSteps(steps, fits, stride, bisecting, fewest, most) {
  if (bisecting) return Math.floor((fewest + most) / 2);
  return Math.min(Math.max(fits ? steps - stride : steps + stride, fewest), most);
}

// Makes the text, too large for `room` at the configured size, as large as it can be and still
// fit, and returns its box then; the smallest size tried when none fits.
function shrinkToFit(box, room) {
  const configured = parseFloat(getComputedStyle(flashElement).fontSize);
  const mostSteps = Math.floor(Math.log(configured / MIN_FONT_PX) / Math.log(SIZE_STEP));
  if (mostSteps < 1) return box; // already as small as text is made
  const setSteps = (steps) => {
    flashElement.style.fontSize = configured / SIZE_STEP ** steps + "px";
  };
  let tooLarge = 0; // the most steps known to leave the text too large
  let fitting = null; // the fewest steps known to fit, with the box they give
  let measured = box;
  let steps = Math.min(stepsGuess(box, room), mostSteps);
  let bisecting = false;
  let previousFits = null;
  for (let measures = 0, stride = 1; measures < SIZE_MEASURES; measures++) {
    setSteps(steps);
    measured = textBox();
    const fits = fitsIn(measured, room);
    if (fits) fitting = { steps, box: measured };
    else tooLarge = steps;
    const fewest = tooLarge + 1;
    const most = fitting === null ? mostSteps : fitting.steps - 1;
    if (fewest > most) break;
    bisecting ||= previousFits !== null && fits !== previousFits;
    previousFits = fits;
    steps = nextSteps(steps, fits, stride, bisecting, fewest, most);
    stride *= 2;
  }
  if (fitting === null) return measured;
  setSteps(fitting.steps);
  return fitting.box;
}

// Keeps the whole text on the monitor: wider than the monitor, it is wrapped onto lines as wide as
// the monitor allows, breaking a word longer than a line anywhere; still too tall, it is made as
// large as fits; then the box moves inward from its cell's anchor just as far as the margins need.
// Called with the text and styles in place.
function fitOnScreen() {
  const style = flashElement.style;
  style.whiteSpace = style.width = style.transform = "";
  const room = {
    width: Math.max(innerWidth - 2 * EDGE_MARGIN, 1),
    height: Math.max(innerHeight - 2 * EDGE_MARGIN, 1),
  };
  let box = textBox();
  if (box.width > room.width) {
    style.whiteSpace = "normal";
    style.width = room.width + "px";
    box = textBox();
  }
  if (!fitsIn(box, room)) box = shrinkToFit(box, room);
  const dx = inward(box.left, box.right, innerWidth);
  const dy = inward(box.top, box.bottom, innerHeight);
  if (dx !== 0 || dy !== 0) {
    style.transform = `translate(calc(-50% + ${dx}px), calc(-50% + ${dy}px))`;
  }
}

// All flashes share the one element, so they take turns: one asked for while another is on
// screen waits until that one has been hidden, and no loop ever hides a later flash's text.
// `shown` is the flash on screen; its `ended` stops its frame loop when a stop hides it early.
let shown = null;
let waiting = null;

// A scheduled flash asked for while another already waits is dropped; a test flash takes the
// waiting one's place unless that is a test flash too, as the user asked for it last.
function startFlash(testDisplay, scheduled) {
  const next = drawFlash(testDisplay, scheduled);
  if (next === null) return;
  if (shown === null) {
    show(next, null);
  } else if (waiting === null || (testDisplay && !waiting.testDisplay)) {
    waiting = next;
  }
}

// Puts the flash on screen and runs its frame loop. `frameTime` is the timestamp of the frame
// whose callbacks are running, when the flash begins inside one; that frame paints the text.
function show(next, frameTime) {
  const flash = { scheduled: next.scheduled, ended: false };
  shown = flash;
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
    if (flash.ended) return;
    if (paintedAt === null) {
      paintedAt = previous = t;
    } else if (t > previous) {
      noteFrameInterval(t - previous);
      previous = t;
      if (shownLongEnough(t - paintedAt, next.duration)) {
        hide(flash);
        return;
      }
    }
    requestAnimationFrame(onFrame);
  };
  requestAnimationFrame(onFrame);
}

function hide(flash) {
  flash.ended = true;
  flashElement.style.opacity = "0";
  askDisplayPeriod();
  showWaiting();
}

// Called where the text was hidden: the frame after paints no text, so the flashes stay apart,
// and the waiting one begins in the next. It keeps its place until then, so that one asked for
// meanwhile cannot begin right after it, closer than the distance between flashes allows.
function showWaiting() {
  if (waiting === null) {
    shown = null;
    return;
  }
  requestAnimationFrame((t) => {
    const next = waiting;
    waiting = null;
    // A stop in between dropped it.
    if (next === null) shown = null;
    else show(next, t);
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
    startFlash(config.testMode === true, true);
  });
}

// A test flash asked for too soon is shown as soon as it may be; asking again meanwhile adds none.
function flashNow() {
  const tooSoonBy = untilNextFlashAllowed(performance.now());
  if (tooSoonBy <= 0) {
    startFlash(true, false);
  } else if (testFlashTimer === null) {
    testFlashTimer = setTimeout(() => {
      testFlashTimer = null;
      flashNow();
    }, tooSoonBy);
  }
}

// A pause is seen at once: the scheduled flash on screen goes and one waiting its turn is
// dropped. A test flash the user asked for keeps its time, paused or not.
function stop() {
  if (timer !== null) {
    clearTimeout(timer);
    timer = null;
  }
  if (waiting?.scheduled) waiting = null;
  if (shown?.scheduled && !shown.ended) hide(shown);
}

function start() {
  stop();
  armWait(performance.now());
}

// A member outside its bounds, or intervals out of order, is refused with a console line and the
// value before it kept: the settings view refuses the same values, so only a stale or foreign
// sender meets this.
function takeConfig(payload) {
  if (payload === null || typeof payload !== "object") return;
  const next = Object.assign(Object.create(null), config);
  for (const [name, value] of Object.entries(payload)) {
    if (withinBounds(name, value)) next[name] = value;
    else console.warn(`[quilmara] configuration refused: ${name} holds ${JSON.stringify(value)}`);
  }
  for (const name of misordered(next)) {
    console.warn(`[quilmara] configuration refused: ${name} out of order`);
    next[name] = config[name];
  }
  Object.assign(config, next);
}

const listenOrLog = (event, handler) =>
  listen(event, handler).catch((error) => console.error("listen " + event + " failed", error));

// Once it listens, the native side learns it: the control page then gives it the configuration
// and starts it while the switch is on, at start-up as after its renderer ended.
Promise.all([
  listenOrLog("qmr-config", (event) => takeConfig(event.payload)),
  listenOrLog("qmr-start", start),
  listenOrLog("qmr-stop", stop),
  listenOrLog("qmr-flash-now", flashNow),
])
  .then(() => invoke("plugin:overlay|listening"))
  .catch((error) => console.error("[quilmara] overlay not announced:", error));
askDisplayPeriod();
console.log("[quilmara-spike] overlay ready");
