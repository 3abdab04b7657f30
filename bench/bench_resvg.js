// SPDX-License-Identifier: MIT
// Per-icon medians of resvg (the @resvg/resvg-js package for node) drawing an SVG and writing the PNG,
// over the same files and sizes as bench_miss, for a figure beside its librsvg baseline (node cannot
// run interleaved in its process). Usage: node bench/bench_resvg.js SVG_FOLDER [ROUNDS]; resvg-js is
// found the usual way (NODE_PATH, or node_modules of a parent folder).
const { Resvg } = require('@resvg/resvg-js');
const fs = require('fs'); const path = require('path'); const os = require('os');
const dir = process.argv[2]; const rounds = +(process.argv[3] || 10);
const { spawnSync } = require('child_process');
const names = fs.readdirSync(dir).filter(f => f.endsWith('.svg')).sort();
// resvg aborts the process on some files (a panic): each is found in a child process and left out.
const options = size => ({ fitTo: { mode: 'width', value: size }, font: { loadSystemFonts: false } });
if (process.argv[4] === '--probe') {
  for (const [i, name] of names.entries()) {
    if (process.argv.slice(5).includes(String(i))) continue;
    console.log(i);
    for (const size of [64, 256]) try { new Resvg(fs.readFileSync(path.join(dir, name)), options(size)).render().asPng(); } catch (e) {}
  }
  process.exit(0);
}
const crashing = [];
for (;;) {
  const probe = spawnSync(process.execPath, [__filename, dir, '1', '--probe', ...crashing.map(String)], { encoding: 'utf8' });
  if (probe.status === 0) break;
  const seen = probe.stdout.trim().split('\n');
  crashing.push(+seen[seen.length - 1]);
}
if (crashing.length) console.log(`left out, resvg aborts on them: ${crashing.map(i => names[i]).join(' ')}`);
const files = names.filter((_, i) => !crashing.includes(i)).map(f => fs.readFileSync(path.join(dir, f)));
const out = fs.mkdtempSync(path.join(os.tmpdir(), 'resvg-'));
const median = a => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
for (const size of [64, 256]) {
  const per = files.map(() => []);
  for (let r = 0; r < rounds; ++r) files.forEach((svg, i) => {
    const t = process.hrtime.bigint();
    try { const png = new Resvg(svg, options(size)).render().asPng(); fs.writeFileSync(path.join(out, `${i}_${r}_${size}.png`), png); } catch (e) {}
    per[i].push(Number(process.hrtime.bigint() - t) / 1000);
  });
  console.log(`${size} px: resvg ${median(per.map(median)).toFixed(0)} us (median over ${files.length} icons of each icon's median)`);
}
fs.rmSync(out, { recursive: true });
