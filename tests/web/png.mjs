// PNG pictures as the tests compare them: 8-bit RGB or RGBA, not interlaced, which is what
// the references and the engines' screenshots are. Pixels are 0xRRGGBB numbers, row by row.
// Also the X server's own pictures (xwd's), which WebKitGTK's screenshots are taken from.
import {deflateSync, inflateSync} from 'node:zlib';

export function decodePng(bytes) {
  const signature = '89504e470d0a1a0a';
  if (bytes.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG file');
  let width = 0,
    height = 0,
    channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8],
        colour = body[9],
        interlace = body[12];
      channels = {2: 3, 6: 4}[colour];
      if (depth !== 8 || !channels || interlace !== 0)
        throw new Error(`PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}`);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c,
          pa = Math.abs(p - a),
          pb = Math.abs(p - b),
          pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`PNG row filter ${filter}`);
      rows[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < width * height; ++i) {
    const p = i * channels;
    pixels[i] = (rows[p] << 16) | (rows[p + 1] << 8) | rows[p + 2];
  }
  return {width, height, pixels};
}

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// {width, height, pixels} as an 8-bit RGB PNG, unfiltered.
export function encodePng({width, height, pixels}) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])));
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // depth
  header[9] = 2; // RGB
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const p = pixels[y * width + x],
        at = y * (width * 3 + 1) + 1 + x * 3;
      raw[at] = p >> 16;
      raw[at + 1] = (p >> 8) & 0xff;
      raw[at + 2] = p & 0xff;
    }
  }
  return Buffer.concat([
    Buffer.from('89504e470d0a1a0a', 'hex'),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The rectangle given of an X window dump (xwd's format: a ZPixmap of 24-bit colour in 3 or 4
// bytes a pixel, as Xvfb's screens of depth 24 give).
export function decodeXwd(bytes, {left, top, width, height}) {
  const field = (i) => bytes.readUInt32BE(4 * i);
  const [headerSize, format, depth, bytesPerLine] = [field(0), field(2), field(3), field(12)];
  const littleEndian = field(7) === 0,
    [red, green, blue] = [field(14), field(15), field(16)];
  const step = field(11) / 8;
  if (
    format !== 2 ||
    depth !== 24 ||
    ![3, 4].includes(step) ||
    red !== 0xff0000 ||
    green !== 0xff00 ||
    blue !== 0xff
  )
    throw new Error(`an X picture of format ${format}, depth ${depth}, ${step} bytes a pixel`);
  const data = headerSize + 12 * field(19); // past the colour map
  if (left + width > field(4) || top + height > field(5))
    throw new Error(`${width} x ${height} at ${left}, ${top} is not inside the X picture`);
  const [r, g, b] = littleEndian ? [2, 1, 0] : step === 4 ? [1, 2, 3] : [0, 1, 2];
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = data + (top + y) * bytesPerLine + (left + x) * step;
      pixels[y * width + x] = (bytes[at + r] << 16) | (bytes[at + g] << 8) | bytes[at + b];
    }
  }
  return {width, height, pixels};
}
