// The language catalogues (pages/lang/<code>.json) against each other and against the code that
// uses them: run with `node --test`. French is the reference.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const langFolder = join(root, "pages", "lang");
const REFERENCE = "fr";

const catalogues = Object.fromEntries(
  readdirSync(langFolder)
    .filter((file) => file.endsWith(".json"))
    .map((file) => [file.slice(0, -5), JSON.parse(readFileSync(join(langFolder, file), "utf8"))]),
);
const reference = catalogues[REFERENCE];
const others = Object.keys(catalogues).filter((code) => code !== REFERENCE);

const forms = (value) => (typeof value === "string" ? { other: value } : value);
const placeholders = (text) => new Set([...text.matchAll(/\{([a-zA-Z]+)\}/g)].map((m) => m[1]));
const union = (value) =>
  new Set(Object.values(forms(value)).flatMap((text) => [...placeholders(text)]));

test("there is a reference and at least one other language", () => {
  assert.ok(reference, "no French catalogue");
  assert.ok(others.length >= 1);
});

for (const code of others) {
  test(`${code}: every key of the reference, and no other`, () => {
    const missing = Object.keys(reference).filter((key) => !(key in catalogues[code]));
    const extra = Object.keys(catalogues[code]).filter((key) => !(key in reference));
    assert.deepEqual({ missing, extra }, { missing: [], extra: [] });
  });

  test(`${code}: the same placeholders as the reference`, () => {
    const differing = [];
    for (const [key, value] of Object.entries(catalogues[code])) {
      if (!(key in reference)) continue;
      const expected = union(reference[key]);
      for (const [form, text] of Object.entries(forms(value))) {
        const found = placeholders(text);
        // A singular may say "one" in words rather than show the count.
        if (form !== "other") found.add("count");
        const wanted = new Set(expected);
        if (form !== "other") wanted.add("count");
        if ([...found].sort().join() !== [...wanted].sort().join()) {
          differing.push(`${key} (${form}): ${[...found]} instead of ${[...wanted]}`);
        }
      }
    }
    assert.deepEqual(differing, []);
  });
}

for (const [code, catalogue] of Object.entries(catalogues)) {
  test(`${code}: no empty text, plural forms the language has, "other" among them`, () => {
    const categories = new Intl.PluralRules(code).resolvedOptions().pluralCategories;
    const wrong = [];
    for (const [key, value] of Object.entries(catalogue)) {
      if (typeof value === "string") {
        if (value.trim() === "") wrong.push(`${key}: empty`);
        continue;
      }
      if (value === null || typeof value !== "object") {
        wrong.push(`${key}: neither a text nor plural forms`);
        continue;
      }
      if (!("other" in value)) wrong.push(`${key}: no "other" form`);
      for (const [form, text] of Object.entries(value)) {
        if (!categories.includes(form)) wrong.push(`${key}: ${code} has no plural form "${form}"`);
        if (typeof text !== "string" || text.trim() === "") wrong.push(`${key} (${form}): empty`);
      }
    }
    assert.deepEqual(wrong, []);
  });

  test(`${code}: names itself`, () => {
    assert.equal(typeof catalogue["language.name"], "string");
  });
}

// The keys the code names literally: the page's markup and scripts, and the native side's.
function usedKeys() {
  const keys = new Map();
  const note = (key, where) => keys.set(key, where);
  const control = join(root, "pages", "control");
  const html = readFileSync(join(control, "index.html"), "utf8");
  for (const m of html.matchAll(/data-i18n(?:-label|-title)?="([^"]+)"/g)) note(m[1], "index.html");
  for (const file of readdirSync(control).filter((f) => f.endsWith(".js"))) {
    const source = readFileSync(join(control, file), "utf8");
    for (const m of source.matchAll(/\bt\(\s*"([^"]+)"/g)) note(m[1], file);
    for (const m of source.matchAll(/"((?:settings|messages|list|file|transfer)\.[a-zA-Z.]+)"/g)) {
      note(m[1], file);
    }
  }
  const native = [
    "app/main.cpp",
    "app/setup.cpp",
    "app/language.cpp",
    "app/power.cpp",
    "app/tray_menu.cpp",
    "app/instance_name_linux.cpp",
    "integration/messagefile/message_file.cpp",
    "integration/messagefile/message_file_facility.cpp",
  ];
  for (const file of native) {
    const source = readFileSync(join(root, file), "utf8");
    const pattern = /"((?:tray|fieldMenu|file|list|start|help)\.[a-zA-Z.]+)"/g;
    for (const m of source.matchAll(pattern)) note(m[1], file);
  }
  return keys;
}

test("every key the code names is in the reference", () => {
  const used = usedKeys();
  assert.ok(used.size > 100, `only ${used.size} keys found in the code`);
  const unknown = [...used]
    .filter(([key]) => !(key in reference))
    .map(([key, where]) => `${key} (${where})`);
  assert.deepEqual(unknown, []);
});
