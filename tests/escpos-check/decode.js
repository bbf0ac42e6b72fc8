'use strict';
// An independent reading of an ESC/POS job, to check the till's own decoder against: parses the file
// named on the command line with npos and prints the commands, texts and rasters as JSON, in the form
// of EscPosDecoding::toJson (tools/test-printer):
//   {"error": null | "...", "items": [{"cmd": "ESC t", "args": [0]}, {"text": "..."},
//     {"cmd": "GS v0", "args": [m, xL, xH, yL, yH], "raster": {"width", "height", "bits": hex}}]}
// Text is read in the code table the job selected with ESC t (ESC @ brings back table 0), by iconv-lite's
// tables: a byte a table leaves undefined, or any byte above 0x7F of a table not known here, reads as
// U+FFFD.
const fs = require('fs');
const iconv = require('iconv-lite');
const npos = require('npos');

const CODE_TABLES = {0: 'cp437', 16: 'windows-1252'};

function textIn(bytes, table) {
  const encoding = CODE_TABLES[table];
  if (encoding) {
    return iconv.decode(bytes, encoding);
  }
  return Array.from(bytes, (b) => (b < 0x80 ? String.fromCharCode(b) : '\ufffd')).join('');
}

function rasterOf(raw, node) {
  // The codec fills in the node it is given: hand it a copy.
  const image = npos.codecs.raster.decode(raw, [{offset: node.offset}]);
  const width = image.width;
  const height = image.height;
  const bytesPerRow = Math.ceil(width / 8);
  const bits = Buffer.alloc(bytesPerRow * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (image.getPixel(x, y) === 0) {  // 0 is a black dot
        bits[y * bytesPerRow + (x >> 3)] |= 0x80 >> (x & 7);
      }
    }
  }
  return {width: width, height: height, bits: bits.toString('hex')};
}

function main() {
  const raw = fs.readFileSync(process.argv[2]);
  const ast = npos.parser().analyze(raw);
  if (ast.error) {
    process.stdout.write(JSON.stringify({error: String(ast.error.message || ast.error), items: []}));
    return;
  }
  const items = [];
  let table = 0;
  for (const node of ast.tree) {
    if (node.ascii === 'STX') {
      items.push({text: textIn(raw.slice(node.offset, node.offset + node.length), table)});
      continue;
    }
    const fn = node.fn || '';
    const start = node.offset + 1 + fn.length;
    const item = {cmd: node.ascii + (fn ? ' ' + fn : ''), args: []};
    if (fn === 'v0') {
      item.args = Array.from(raw.slice(start, start + 5));
      item.raster = rasterOf(raw, node);
    } else {
      item.args = Array.from(raw.slice(start, node.offset + node.length));
    }
    if (item.cmd === 'ESC @') {
      table = 0;
    } else if (item.cmd === 'ESC t') {
      table = item.args[0];
    }
    items.push(item);
  }
  process.stdout.write(JSON.stringify({error: null, items: items}));
}

main();
