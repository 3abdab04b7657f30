// SPDX-License-Identifier: MIT
// resvg (the @resvg/resvg-js package for node) drawing SVG files and writing each PNG, run by bench_miss
// as a child process so that its rounds alternate with the library's in the same run.
//   node bench/bench_resvg.js SVG_FOLDER SIZES     (SIZES as 64,256; the folder's *.svg files in name order)
// First line: "ready N" and the indices of the files left out, or "unavailable: REASON". Then for each
// line "SIZE" read from standard input, one round over the files at that size: a line of each file's
// microseconds, "-" for those left out. resvg-js is found the usual way (node_modules of a parent folder
// of this script, or NODE_PATH).
const fs = require('fs');
const path = require('path');
const os = require('os');
const readline = require('readline');
const { spawnSync } = require('child_process');

let Resvg;
try {
  ({ Resvg } = require('@resvg/resvg-js'));
} catch (e) {
  console.log('unavailable: @resvg/resvg-js is not installed (npm install --no-save @resvg/resvg-js in the source folder)');
  process.exit(0);
}
const [dir, sizeList, probe, ...skipped] = process.argv.slice(2);
const sizes = sizeList.split(',').map(Number);
const names = fs.readdirSync(dir).filter(f => f.endsWith('.svg')).sort();
const files = names.map(f => fs.readFileSync(path.join(dir, f)));
const options = size => ({ fitTo: { mode: 'width', value: size }, font: { loadSystemFonts: false } });
const draw = (svg, size) => new Resvg(svg, options(size)).render().asPng();

// resvg aborts the process on some files (a panic): each is found in a child process and left out.
if (probe === '--probe') {
  files.forEach((svg, i) => {
    if (skipped.includes(String(i))) return;
    console.log(i);
    for (const size of sizes) try { draw(svg, size); } catch (e) { }
  });
  process.exit(0);
}
const crashing = [];
for (;;) {
  const run = spawnSync(process.execPath, [__filename, dir, sizeList, '--probe', ...crashing.map(String)], { encoding: 'utf8' });
  if (run.status === 0) break;
  const seen = run.stdout.trim().split('\n');
  crashing.push(+seen[seen.length - 1]);
}
console.log(`ready ${files.length} ${crashing.join(' ')}`.trim());

const out = fs.mkdtempSync(path.join(os.tmpdir(), 'resvg-'));
let round = 0;
const lines = readline.createInterface({ input: process.stdin });
lines.on('line', line => {
  const size = +line;
  const times = files.map((svg, i) => {
    if (crashing.includes(i)) return '-';
    const start = process.hrtime.bigint();
    try { fs.writeFileSync(path.join(out, `${i}_${round}_${size}.png`), draw(svg, size)); } catch (e) { }
    return (Number(process.hrtime.bigint() - start) / 1000).toFixed(1);
  });
  ++round;
  console.log(times.join(' '));
});
lines.on('close', () => fs.rmSync(out, { recursive: true }));
