// Bundles one page's modules into the one script that the asset table names:
//   node bundle.mjs <entry module> <output file> [--with-shared]
// The shared call-layer module (shared/event.js) stays apart, imported by the name it is served
// under, so that both pages load one copy of it; --with-shared puts it into the bundle instead,
// for a module loaded from outside the page origin (the tests).
import { build } from "esbuild";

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

await build({
  entryPoints: [entry],
  outfile,
  bundle: true,
  format: "esm",
  charset: "utf8",
  legalComments: "none",
  logLevel: "warning",
  plugins: withShared ? [] : [sharedModuleApart],
});
