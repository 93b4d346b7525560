// Writes ZIP archives for tests and benchmarks: stored, DEFLATE or any other method number, with
// or without data descriptors, and in ZIP64 form (every size and offset in the ZIP64 fields, the
// 32-bit ones saturated), so the reader meets each shape it must handle.
import { crc32 } from "node:zlib";
import { Deflate, deflateSync } from "fflate";

export interface ZipMember {
  name: string;
  data: Uint8Array;
  /** 0 stored, 8 DEFLATE; any other number stores the bytes as they are under that method. */
  method?: number;
  /** A DEFLATE body made beforehand (from far more bytes than a test should hold), written as it is. */
  packed?: PackedBody;
  /** The unpacked size the headers claim, where it should not be the real one. */
  claimedSize?: number;
}

export interface PackedBody {
  body: Uint8Array;
  /** What the body unpacks to. */
  size: number;
}

/** `size` zero bytes deflated a mebibyte at a time, so the zeros are never held at once. */
export function deflatedZeros(size: number): PackedBody {
  const parts: Uint8Array[] = [];
  const deflater = new Deflate({ level: 1 }, (data) => void parts.push(data));
  const step = new Uint8Array(1024 * 1024);
  for (let left = size; left > 0; left -= step.length) {
    deflater.push(left > step.length ? step : step.subarray(0, left), left <= step.length);
  }
  const body = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    body.set(part, at);
    at += part.length;
  }
  return { body, size };
}

export interface ZipOptions {
  zip64?: boolean;
  dataDescriptor?: boolean;
}

const SAT32 = 0xffffffff;

class Writer {
  private bytes: Uint8Array;
  private data: DataView;
  private at = 0;
  constructor(size: number) {
    this.bytes = new Uint8Array(size);
    this.data = new DataView(this.bytes.buffer);
  }
  u16(value: number): this {
    this.data.setUint16(this.at, value, true);
    this.at += 2;
    return this;
  }
  u32(value: number): this {
    this.data.setUint32(this.at, value >>> 0, true);
    this.at += 4;
    return this;
  }
  u64(value: number): this {
    this.u32(value % 4_294_967_296);
    return this.u32(Math.floor(value / 4_294_967_296));
  }
  raw(bytes: Uint8Array): this {
    this.bytes.set(bytes, this.at);
    this.at += bytes.length;
    return this;
  }
  done(): Uint8Array {
    return this.bytes.subarray(0, this.at);
  }
}

interface Written {
  name: Uint8Array;
  method: number;
  crc: number;
  compressedSize: number;
  size: number;
  offset: number;
  flags: number;
}

/** The archive as a sequence of chunks, so a large one can be streamed to disk. */
export function* zipChunks(members: Iterable<ZipMember>, options: ZipOptions = {}): Generator<Uint8Array> {
  const zip64 = options.zip64 === true;
  const written: Written[] = [];
  let offset = 0;
  for (const member of members) {
    const method = member.packed ? 8 : (member.method ?? 0);
    const body = member.packed ? member.packed.body : method === 8 ? deflateSync(member.data) : member.data;
    const name = new TextEncoder().encode(member.name);
    const crc = member.packed ? 0 : crc32(member.data);
    const size = member.claimedSize ?? member.packed?.size ?? member.data.length;
    const flags = 0x0800 | (options.dataDescriptor ? 0x0008 : 0);
    const extra = zip64 ? new Writer(20).u16(1).u16(16).u64(size).u64(body.length).done() : new Uint8Array(0);
    const sized = !options.dataDescriptor;
    const header = new Writer(30 + name.length + extra.length)
      .u32(0x04034b50)
      .u16(zip64 ? 45 : 20)
      .u16(flags)
      .u16(method)
      .u16(0)
      .u16(0x21)
      .u32(sized ? crc : 0)
      .u32(zip64 ? SAT32 : sized ? body.length : 0)
      .u32(zip64 ? SAT32 : sized ? size : 0)
      .u16(name.length)
      .u16(extra.length)
      .raw(name)
      .raw(extra)
      .done();
    yield header;
    yield body;
    let descriptor: Uint8Array = new Uint8Array(0);
    if (options.dataDescriptor) {
      const d = new Writer(24).u32(0x08074b50).u32(crc);
      descriptor = (zip64 ? d.u64(body.length).u64(size) : d.u32(body.length).u32(size)).done();
      yield descriptor;
    }
    written.push({ name, method, crc, compressedSize: body.length, size, offset, flags });
    offset += header.length + body.length + descriptor.length;
  }
  const directoryOffset = offset;
  let directorySize = 0;
  for (const entry of written) {
    const extra = zip64
      ? new Writer(28).u16(1).u16(24).u64(entry.size).u64(entry.compressedSize).u64(entry.offset).done()
      : new Uint8Array(0);
    const header = new Writer(46 + entry.name.length + extra.length)
      .u32(0x02014b50)
      .u16(zip64 ? 45 : 20)
      .u16(zip64 ? 45 : 20)
      .u16(entry.flags)
      .u16(entry.method)
      .u16(0)
      .u16(0x21)
      .u32(entry.crc)
      .u32(zip64 ? SAT32 : entry.compressedSize)
      .u32(zip64 ? SAT32 : entry.size)
      .u16(entry.name.length)
      .u16(extra.length)
      .u16(0)
      .u16(0)
      .u16(0)
      .u32(0)
      .u32(zip64 ? SAT32 : entry.offset)
      .raw(entry.name)
      .raw(extra)
      .done();
    directorySize += header.length;
    yield header;
  }
  if (zip64) {
    const recordOffset = directoryOffset + directorySize;
    yield new Writer(56)
      .u32(0x06064b50)
      .u64(44)
      .u16(45)
      .u16(45)
      .u32(0)
      .u32(0)
      .u64(written.length)
      .u64(written.length)
      .u64(directorySize)
      .u64(directoryOffset)
      .done();
    yield new Writer(20).u32(0x07064b50).u32(0).u64(recordOffset).u32(1).done();
  }
  yield new Writer(22)
    .u32(0x06054b50)
    .u16(0)
    .u16(0)
    .u16(zip64 ? 0xffff : written.length)
    .u16(zip64 ? 0xffff : written.length)
    .u32(zip64 ? SAT32 : directorySize)
    .u32(zip64 ? SAT32 : directoryOffset)
    .u16(0)
    .done();
}

export function buildZip(members: Iterable<ZipMember>, options: ZipOptions = {}): Uint8Array {
  const chunks = [...zipChunks(members, options)];
  const total = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

export function text(value: string): Uint8Array {
  return new TextEncoder().encode(value);
}

/** Bytes that sniff as a JPEG (start of image, a comment, end of image); not a decodable picture. */
export function jpegLikeBytes(label: string): Uint8Array {
  const comment = text(label);
  return new Uint8Array([0xff, 0xd8, 0xff, 0xfe, 0, comment.length + 2, ...comment, 0xff, 0xd9]);
}
