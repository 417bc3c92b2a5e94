// The page's texts in the user's language. Every text the page shows comes from a catalogue,
// pages/lang/<code>.json (French is the reference), keyed by a stable name: t(key, params)
// replaces each {name} with params.name, and a value that is an object of plural forms ("one",
// "other", ... as Intl.PluralRules names them) is chosen by params.count. The native side keeps
// the choice (a preference of the program, not a setting) and tells the page which one it is.
//
// In the page, an element with data-i18n="key" shows that text; data-i18n-label and
// data-i18n-title give its aria-label and title. A text that depends on the moment (a count, a
// note) is shown with showText(element, render): it is rendered again after each change of
// language.
import CATALOGUES from "quilmara:catalogues";

export const REFERENCE = "fr";
// Never offered in the drop-down: every text of the reference, 40 % longer and in brackets, to
// see what a longer language would push out of its box. Only a test or a build asks for it.
export const PSEUDO = "qps";

let language = REFERENCE;
let locale = REFERENCE;
let catalogue = CATALOGUES[REFERENCE];
let pluralRules = new Intl.PluralRules(locale);
const rendered = new Map(); // element -> render(): texts shown again after a change
const followers = [];

// The languages a user may choose, as {code, name}, each named in its own language: the
// reference first, then the others in the order of their codes.
export const languages = () =>
  [REFERENCE, ...Object.keys(CATALOGUES).filter((code) => code !== REFERENCE)].map((code) => ({
    code,
    name: CATALOGUES[code]["language.name"],
  }));

export const currentLanguage = () => language;
export const currentLocale = () => locale;

// Pads a text to 140 % of its length inside brackets; placeholders stay as they are.
function pseudoText(text) {
  const letters = text.replace(/\{[a-z]+\}/gi, "").length;
  const padding = "~".repeat(Math.ceil(letters * 0.4));
  return `[${text}${padding}]`;
}

function pseudoCatalogue() {
  const reference = CATALOGUES[REFERENCE];
  const pseudo = {};
  for (const [key, value] of Object.entries(reference)) {
    pseudo[key] =
      typeof value === "string"
        ? pseudoText(value)
        : Object.fromEntries(Object.entries(value).map(([form, text]) => [form, pseudoText(text)]));
  }
  pseudo["language.name"] = "[Pseudo]";
  return pseudo;
}

function fill(text, params) {
  return text.replace(/\{([a-zA-Z]+)\}/g, (whole, name) =>
    name in params ? String(params[name]) : whole,
  );
}

// The text of `key` in the chosen language (the reference's when the catalogue lacks it).
export function t(key, params = {}) {
  let value = catalogue[key] ?? CATALOGUES[REFERENCE][key];
  if (value === undefined) {
    console.error(`[quilmara] no text for ${key}`);
    return key;
  }
  if (typeof value === "object") {
    const count = typeof params.count === "number" ? params.count : 0;
    value = value[pluralRules.select(count)] ?? value.other;
    params = { ...params, count: formatNumber(count) };
  }
  return fill(value, params);
}

// A number as the chosen language writes it ("10 000", "10,000").
export function formatNumber(n, options = {}) {
  return new Intl.NumberFormat(locale, options).format(n);
}

// Shows render()'s text in `element` now and after every change of language.
export function showText(element, render) {
  if (render === null) {
    rendered.delete(element);
    element.textContent = "";
    return;
  }
  rendered.set(element, render);
  element.textContent = render();
}

// `follower()` runs after each change of language, once the page's fixed texts are shown.
export function followLanguage(follower) {
  followers.push(follower);
}

function applyFixedTexts(root) {
  for (const el of root.querySelectorAll("[data-i18n]")) el.textContent = t(el.dataset.i18n);
  for (const el of root.querySelectorAll("[data-i18n-label]")) {
    el.setAttribute("aria-label", t(el.dataset.i18nLabel));
  }
  for (const el of root.querySelectorAll("[data-i18n-title]")) el.title = t(el.dataset.i18nTitle);
}

// Makes `code` the page's language; `conventions` is the locale numbers and times follow (the
// system's own when it speaks that language, e.g. "en-GB"), else the language itself.
export function setLanguage(code, conventions) {
  const known = code === PSEUDO || code in CATALOGUES;
  language = known ? code : REFERENCE;
  catalogue = language === PSEUDO ? pseudoCatalogue() : CATALOGUES[language];
  const base = language === PSEUDO ? REFERENCE : language;
  locale = typeof conventions === "string" && conventions.split("-")[0] === base ? conventions : base;
  try {
    pluralRules = new Intl.PluralRules(locale);
  } catch {
    locale = base;
    pluralRules = new Intl.PluralRules(locale);
  }
  document.documentElement.lang = language === PSEUDO ? "fr" : locale;
  applyFixedTexts(document);
  for (const [element, render] of rendered) {
    if (element.isConnected) element.textContent = render();
    else rendered.delete(element);
  }
  for (const follower of followers) follower(language);
  document.documentElement.dataset.texts = language;
}
