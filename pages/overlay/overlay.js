import { listen } from "./event-9h3ri8hZ.js";
import { mayShowScheduledFlash, restrictsFlashes } from "./flash-gate-Rw2mYc5H.js";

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

// The frame length is read from the frames themselves: the median of the latest intervals
// between consecutive frames, which a dropped frame does not move.
const frameIntervals = [];
const FRAME_INTERVALS_KEPT = 31;
// Frame timestamps wobble by a fraction of a millisecond; without this slack 550 ms at 60 Hz
// (32.99 frames) would become 34 frames whenever one timestamp came a little early.
const FRAME_JITTER = 0.1;

function noteFrameInterval(ms) {
  frameIntervals.push(ms);
  if (frameIntervals.length > FRAME_INTERVALS_KEPT) frameIntervals.shift();
}

function frameLength() {
  const sorted = [...frameIntervals].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Whether a flash of `duration` has had its max(1, ceil(duration / frame)) frames, counted in
// frame lengths from the frame that painted it: a frame the engine skipped still showed the text.
function shownLongEnough(sincePainted, duration) {
  const frame = frameLength();
  return sincePainted / frame >= Math.max(1, duration / frame) - FRAME_JITTER;
}

const pick = (list) => list[Math.floor(Math.random() * list.length)];

function flash(testDisplay) {
  const messages = config.messages.map((text) => text.trim()).filter((text) => text !== "");
  const cells = [0, 1, 2, 3, 4, 5].filter((index) => config.positions[index] === true);
  if (messages.length === 0 || cells.length === 0) return false;
  const text = pick(messages);
  const cell = pick(cells);

  const style = flashElement.style;
  flashElement.textContent = text;
  style.fontFamily = config.fontFamily;
  style.fontSize = config.fontSize + "px";
  style.color = config.color;
  style.webkitTextStroke = "1px " + config.outline;
  style.left = COLUMN_X[cell % 3] * 100 + "vw";
  style.top = ROW_Y[Math.floor(cell / 3)] * 100 + "vh";
  const duration = testDisplay ? TEST_DURATION_MS : config.durationMs;

  style.opacity = "1";
  // A frame's callbacks run before that frame is painted, so the first frame is the one that
  // paints the text: it is never hidden there, and its timestamp is where the count begins.
  let paintedAt = null;
  let previous = null;
  const onFrame = (t) => {
    if (paintedAt === null) {
      paintedAt = previous = t;
    } else if (t > previous) {
      noteFrameInterval(t - previous);
      previous = t;
      if (shownLongEnough(t - paintedAt, duration)) {
        style.opacity = "0";
        return;
      }
    }
    requestAnimationFrame(onFrame);
  };
  requestAnimationFrame(onFrame);
  return true;
}

// Milliseconds until a flash may start at `now`; 0 or less when it may start now.
const untilNextFlashAllowed = (now) => lastFlashAt + MIN_GAP_MS - now;

// The time is taken once the text is up, so that the distance holds from the moment it shows.
function startFlash(testDisplay) {
  if (flash(testDisplay)) lastFlashAt = performance.now();
}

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
    if (restrictsFlashes(config)) {
      askThenFlash();
    } else {
      startFlash(config.testMode === true);
    }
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

listenOrLog("qmr-config", (event) => Object.assign(config, event.payload));
listenOrLog("qmr-start", start);
listenOrLog("qmr-stop", stop);
listenOrLog("qmr-flash-now", flashNow);
console.log("[quilmara-spike] overlay ready");
