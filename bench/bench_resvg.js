// SPDX-License-Identifier: MIT
// Per-icon medians of resvg (the @resvg/resvg-js package for node) drawing an SVG and writing the PNG,
// over the same files and sizes as bench_miss, for a figure beside its librsvg baseline (node cannot
// run interleaved in its process). Usage: node bench/bench_resvg.js SVG_FOLDER [ROUNDS]; resvg-js is
// found the usual way (NODE_PATH, or node_modules of a parent folder).
const { Resvg } = require('@resvg/resvg-js');
const fs = require('fs'); const path = require('path'); const os = require('os');
const dir = process.argv[2]; const rounds = +(process.argv[3] || 10);
const files = fs.readdirSync(dir).filter(f => f.endsWith('.svg')).sort().map(f => fs.readFileSync(path.join(dir, f)));
const out = fs.mkdtempSync(path.join(os.tmpdir(), 'resvg-'));
const median = a => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
for (const size of [64, 256]) {
  const per = files.map(() => []);
  for (let r = 0; r < rounds; ++r) files.forEach((svg, i) => {
    const t = process.hrtime.bigint();
    try { const png = new Resvg(svg, { fitTo: { mode: 'width', value: size }, font: { loadSystemFonts: false } }).render().asPng(); fs.writeFileSync(path.join(out, `${i}_${r}_${size}.png`), png); } catch (e) {}
    per[i].push(Number(process.hrtime.bigint() - t) / 1000);
  });
  console.log(`${size} px: resvg ${median(per.map(median)).toFixed(0)} us (median over ${files.length} icons of each icon's median)`);
}
fs.rmSync(out, { recursive: true });
