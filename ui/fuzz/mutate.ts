// Seeded mutation of corpus inputs: every input is a pure function of (seed, target, number), so
// a failure found in a long run replays alone from those three values.

/** A small fast generator (mulberry32). */
export function generator(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
  };
}

function mix(...parts: number[]): number {
  let hash = 2166136261;
  for (const part of parts) {
    hash = Math.imul(hash ^ (part >>> 0), 16777619);
    hash ^= hash >>> 13;
  }
  return hash >>> 0;
}

function nameHash(text: string): number {
  let hash = 0;
  for (const char of text) hash = mix(hash, char.codePointAt(0)!);
  return hash;
}

const encoder = new TextEncoder();

// Pieces the readers look for: fences, keys, list marks, line ends, JSON shapes and ZIP signatures
// and saturated sizes.
const TOKENS = [
  "---", "\n", "\r\n", "\r", "\r\r\n", ":", "  - ", "[", "]", ",", "id: ", "photos:", "video_frames: ",
  "photo_date_extracted: ", "source: ", "{", "}", '"metas":', '"version":2', "null", "[[[[[[[[", "\"", "\\u0000",
  "1e999", "-0", '"filename":"', "__MACOSX/", ".json", "\u2028", "\uFEFF",
].map((token) => encoder.encode(token));
const ZIP_TOKENS = [
  [0x50, 0x4b, 0x03, 0x04], [0x50, 0x4b, 0x01, 0x02], [0x50, 0x4b, 0x05, 0x06], [0x50, 0x4b, 0x06, 0x06],
  [0x50, 0x4b, 0x06, 0x07], [0xff, 0xff, 0xff, 0xff], [0xff, 0xff], [0x01, 0x00], [0x00, 0x00, 0x00, 0x00],
].map((bytes) => new Uint8Array(bytes));
const ALL_TOKENS = [...TOKENS, ...ZIP_TOKENS];

function concat(...parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

const MAX_LENGTH = 1 << 20;

function mutateOnce(input: Uint8Array, corpus: readonly Uint8Array[], next: () => number): Uint8Array {
  const pick = (n: number) => Math.floor(next() * n);
  const at = pick(input.length + 1);
  switch (pick(9)) {
    case 0: {
      if (input.length === 0) return input;
      const out = input.slice();
      out[pick(out.length)] ^= 1 << pick(8);
      return out;
    }
    case 1: {
      if (input.length === 0) return input;
      const out = input.slice();
      out[pick(out.length)] = pick(256);
      return out;
    }
    case 2:
      return concat(input.subarray(0, at), ALL_TOKENS[pick(ALL_TOKENS.length)], input.subarray(at));
    case 3: {
      const length = 1 + pick(Math.min(64, Math.max(1, input.length - at)));
      return concat(input.subarray(0, at), input.subarray(at + length));
    }
    case 4: {
      const length = pick(Math.min(256, input.length - at) + 1);
      const chunk = input.subarray(at, at + length);
      return concat(input.subarray(0, at), chunk, chunk, input.subarray(at));
    }
    case 5: {
      const other = corpus[pick(corpus.length)];
      const from = pick(other.length + 1);
      return concat(input.subarray(0, at), other.subarray(from, from + pick(512)), input.subarray(at));
    }
    case 6:
      return input.subarray(0, at);
    case 7: {
      // A whole little-endian number overwritten with an extreme: sizes, offsets and counts.
      if (input.length < 4) return input;
      const out = input.slice();
      const where = pick(out.length - 3);
      const value = [0, 1, 0xffff, 0xffffffff, 0x7fffffff, out.length, pick(out.length + 64)][pick(7)];
      new DataView(out.buffer).setUint32(where, value >>> 0, true);
      return out;
    }
    default: {
      // A run of one byte repeated: deep nesting, long lines, long names.
      const token = ALL_TOKENS[pick(ALL_TOKENS.length)];
      const times = 1 + pick(2000);
      const run = new Uint8Array(token.length * times);
      for (let i = 0; i < times; i++) run.set(token, i * token.length);
      return concat(input.subarray(0, at), run, input.subarray(at));
    }
  }
}

/** Input number `n` of a run: one corpus file with up to eight mutations stacked on it. */
export function fuzzInput(seed: number, target: string, n: number, corpus: readonly Uint8Array[]): Uint8Array {
  const next = generator(mix(seed, nameHash(target), n));
  let input = corpus[Math.floor(next() * corpus.length)];
  const rounds = 1 + Math.floor(next() * 8);
  for (let round = 0; round < rounds; round++) input = mutateOnce(input, corpus, next);
  return input.length > MAX_LENGTH ? input.subarray(0, MAX_LENGTH) : input;
}
