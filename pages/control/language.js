// The "Langue" / "Language" drop-down at the top of the settings view. The choice belongs to the
// native side, which keeps it across starts (a preference of the program, not a remembered
// setting), renames the tray and its own texts, and tells the page: a change applies at once.
import { invoke, listen } from "../shared/event.js";
import { byId } from "./dom.js";
import { PSEUDO, currentLanguage, followLanguage, languages, setLanguage } from "./i18n.js";

// Takes the language the native side has chosen (the user's choice, else the system's language
// where it has a catalogue, else French); French when it cannot be asked.
export async function loadLanguage() {
  try {
    const { language, locale } = await invoke("plugin:language|get");
    setLanguage(language, locale);
  } catch (error) {
    console.error("[quilmara] language not read:", error);
    setLanguage(undefined);
  }
}

function showChoices(select) {
  const entries = languages().map(({ code, name }) => {
    const option = document.createElement("option");
    option.value = code;
    option.textContent = name;
    return option;
  });
  // The pseudo-language is only ever chosen by a test: shown while it is on, never offered.
  if (currentLanguage() === PSEUDO) {
    const option = document.createElement("option");
    option.value = PSEUDO;
    option.textContent = "[Pseudo]";
    entries.push(option);
  }
  select.replaceChildren(...entries);
  select.value = currentLanguage();
}

async function choose(code) {
  try {
    const { language, locale } = await invoke("plugin:language|set", { language: code });
    if (language !== currentLanguage()) setLanguage(language, locale);
  } catch (error) {
    console.error("[quilmara] language not changed:", error);
    showChoices(byId("language"));
  }
}

export function wireLanguageChoice() {
  const select = byId("language");
  showChoices(select);
  followLanguage(() => showChoices(select));
  select.addEventListener("change", () => choose(select.value));
  listen("qmr-language", (event) => {
    const { language, locale } = event.payload ?? {};
    if (language !== currentLanguage()) setLanguage(language, locale);
  }).catch((error) => console.error("[quilmara] language changes not heard:", error));
}
