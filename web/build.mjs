// Bundles the app for the server's web folder: node build.mjs OUTDIR [NODE_MODULES]
// OUTDIR gets index.html beside the scripts and styles, all in one folder: the server
// answers /app/NAME from OUTDIR/NAME. Scripts are split so that the camera decoder loads
// only when first used. NODE_MODULES is where `npm ci` put the packages (the build folder's copy); the
// source tree holds none.
import { copyFileSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] || join(here, 'dist'));
const modules = resolve(process.argv[3] || join(here, 'node_modules'));
const { build } = createRequire(join(modules, 'noop.js'))('esbuild');

mkdirSync(out, { recursive: true });
// Chunks of an earlier build (their names carry a hash) go; nothing else there is touched.
for (const name of readdirSync(out)) if (/^(chunk-.*\.js|main\.(js|css))$/.test(name)) rmSync(join(out, name));
await build({
  entryPoints: [join(here, 'src/main.js')],
  outdir: out,
  nodePaths: [modules],
  bundle: true,
  splitting: true,
  format: 'esm',
  minify: true,
  sourcemap: false,
  target: ['chrome87', 'safari14', 'firefox90'],
  entryNames: '[name]',
  chunkNames: 'chunk-[hash]',
  logLevel: 'warning',
});
copyFileSync(join(here, 'index.html'), join(out, 'index.html'));
