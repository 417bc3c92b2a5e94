// Bundles one page's modules into the one script that the asset table names:
//   node bundle.mjs <entry module> <output file> [--with-shared]
// The shared call-layer module (shared/event.js) stays apart, imported by the name it is served
// under, so that both pages load one copy of it; --with-shared puts it into the bundle instead,
// for a module loaded from outside the page origin (the tests).
// The language catalogues (pages/lang/<code>.json) all go into the bundle that imports the
// module "quilmara:catalogues": a new catalogue file is a new language, with no change of code.
import { build } from "esbuild";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [entry, outfile, ...options] = process.argv.slice(2);
const withShared = options.includes("--with-shared");

const sharedModuleApart = {
  name: "shared-module-apart",
  setup(bundler) {
    bundler.onResolve({ filter: /\/shared\/event\.js$/ }, () => ({
      path: "./event-9h3ri8hZ.js",
      external: true,
    }));
  },
};

const langFolder = join(dirname(fileURLToPath(import.meta.url)), "..", "lang");

// {code: catalogue} of every file in pages/lang, read when the bundle is built.
const catalogues = {
  name: "catalogues",
  setup(bundler) {
    bundler.onResolve({ filter: /^quilmara:catalogues$/ }, () => ({
      path: "catalogues",
      namespace: "quilmara-catalogues",
    }));
    bundler.onLoad({ filter: /.*/, namespace: "quilmara-catalogues" }, () => {
      const all = {};
      for (const file of readdirSync(langFolder).filter((f) => f.endsWith(".json")).sort()) {
        all[file.slice(0, -".json".length)] = JSON.parse(readFileSync(join(langFolder, file), "utf8"));
      }
      return { contents: JSON.stringify(all), loader: "json", watchFiles: [langFolder] };
    });
  },
};

await build({
  entryPoints: [entry],
  outfile,
  bundle: true,
  format: "esm",
  charset: "utf8",
  legalComments: "none",
  logLevel: "warning",
  plugins: withShared ? [catalogues] : [catalogues, sharedModuleApart],
});
