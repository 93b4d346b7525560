// The editor's costs in the real program: keystroke-to-paint latency in the WriteArea against a
// plain textarea in the same engine and window, with a short body and at the end of a
// 5,000-word entry, and the cost of rendering that entry (its render layer's HTML, and a mount up
// to the first painted frame). Run it with `bench/run.sh editor`; it prints figures and asserts nothing.
import { Key } from "../ui/driver/webdriver";
import { LINK_PRODUCT_STYLESHEETS } from "../ui/driver/productStylesheets";
import { inPage, startNimbrel, type NimbrelSession } from "../ui/driver/nimbrel";

const KEYSTROKES = 120;
// The keystrokes are typed in blocks, the two subjects in turns, each block into a fresh mount after
// a few keys to warm up: the shared machine's load moves over a run, and typing all of one subject
// before the other put that drift into the ratio.
const BLOCKS = 4;
const WARM_UP = 5;
const ENTRY_WORDS = 5000;
// Measured and reported, no target: it shows whether the cost grows faster than the textarea's.
const LONGEST_WORDS = 20_000;

// An entry of the given length in the system's own Markdown: headings, lists, emphasis,
// highlights, code, links, photo references and notes.
function longEntry(words: number): string {
  const vocabulary = "morning light kettle window garden letter quiet river walk notebook coffee train rain city friend".split(" ");
  const paragraphs: string[] = [];
  let count = 0;
  let note = 0;
  for (let p = 0; count < words; p++) {
    if (p % 12 === 0) {
      paragraphs.push(`## Part ${p / 12 + 1}`);
      count += 2;
    }
    const sentences: string[] = [];
    for (let s = 0; s < 4 && count < words; s++) {
      const sentence: string[] = [];
      for (let w = 0; w < 12; w++) sentence.push(vocabulary[(p * 7 + s * 5 + w * 3) % vocabulary.length]);
      sentence[2] = `**${sentence[2]}**`;
      sentence[6] = `*${sentence[6]}*`;
      if (s % 2 === 0) sentence[8] = `==${sentence[8]} ${sentence[9]}==`;
      if (s === 3) sentence[4] = `\`${sentence[4]}\``;
      if (p % 5 === 0 && s === 1) sentence[10] = `[${sentence[10]}](https://example.org/${p})`;
      let text = sentence.join(" ") + ".";
      if (p % 7 === 0 && s === 0) text += `[^n${++note}]`;
      sentences.push(text[0].toUpperCase() + text.slice(1));
      count += 12;
    }
    paragraphs.push(p % 9 === 4 ? sentences.map((s) => `- ${s}`).join("\n") : sentences.join(" "));
    if (p % 15 === 14) paragraphs.push(`![](photo_${String(p).padStart(3, "0")}.jpg)`);
  }
  for (let n = 1; n <= note; n++) paragraphs.push(`[^n${n}]: A note on part ${n}, kept short.`);
  return paragraphs.join("\n\n");
}

// Mounts the subject into a fixed 760 x 560 box with the product's stylesheet, and times every
// keystroke from its keydown to the task after the frame that shows it.
const MOUNT = `async (load, subject, body) => {
  const React = await load("react");
  const { createRoot } = await load("react-dom/client");
  const { WriteArea } = await load("editor/WriteArea.tsx");
  await (${LINK_PRODUCT_STYLESHEETS})();
  await document.fonts.ready;
  if (window.__bench) window.__bench.unmount();
  const container = document.createElement("div");
  container.style.cssText = "position:fixed;left:0;top:0;width:760px;height:560px;display:flex;flex-direction:column";
  document.body.append(container);
  const afterPaint = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));

  // Per keystroke, where its time went: keydown, the input event (the engine has changed the
  // field), the end of the React commit (the WriteArea only), the first animation frame callback
  // after it, and the task after the painted frame.
  const state = { samples: [], stages: [], pendingKey: null, pendingStages: null };
  const started = performance.now();
  let unmount;
  if (subject === "textarea") {
    const textarea = document.createElement("textarea");
    textarea.className = "scroll-hidden";
    textarea.style.cssText = "flex:1;border:none;outline:none;resize:none;font-family:var(--font-body);font-size:var(--text-xl);line-height:var(--leading-loose);padding:var(--space-6);white-space:pre-wrap";
    textarea.value = body;
    container.append(textarea);
    unmount = () => container.remove();
  } else {
    function Editor() {
      const [text, setText] = React.useState(body);
      // Runs after the WriteArea's own layout effects (children first): the commit is done.
      React.useLayoutEffect(() => {
        if (state.pendingStages) state.pendingStages.committed = performance.now();
      }, [text]);
      return React.createElement(WriteArea, { body: text, onBodyChange: setText, replayRef: null, onImageFiles: () => {} });
    }
    const root = createRoot(container);
    root.render(React.createElement(Editor));
    unmount = () => { root.unmount(); container.remove(); };
  }
  // React may commit after the first frame: the mount ends with the first frame that shows it.
  let painted = await afterPaint();
  while (!container.querySelector("textarea")) painted = await afterPaint();
  const mountMs = painted - started;
  const field = container.querySelector("textarea");
  field.focus();
  field.setSelectionRange(body.length, body.length);
  const onKeyDown = (event) => { state.pendingKey = event.timeStamp; };
  const onInputStart = () => {
    if (state.pendingKey === null) return;
    const stages = { pressed: state.pendingKey, input: performance.now(), committed: null, frame: null };
    state.pendingStages = stages;
    requestAnimationFrame(() => { stages.frame = performance.now(); });
  };
  const onInput = () => {
    const pressed = state.pendingKey;
    const stages = state.pendingStages;
    state.pendingKey = null;
    if (pressed === null) return;
    afterPaint().then((painted) => {
      state.samples.push(painted - pressed);
      if (stages) {
        const committed = stages.committed ?? stages.input;
        state.stages.push({
          toInput: stages.input - pressed,
          toCommit: committed - stages.input,
          toFrame: stages.frame - committed,
          toPaint: painted - stages.frame,
        });
      }
      if (state.pendingStages === stages) state.pendingStages = null;
    });
  };
  window.addEventListener("keydown", onKeyDown, true);
  window.addEventListener("input", onInputStart, true);
  window.addEventListener("input", onInput);
  state.unmount = () => {
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("input", onInputStart, true);
    window.removeEventListener("input", onInput);
    unmount();
  };
  window.__bench = state;
  return mountMs;
}`;

// Mounting is timed apart from the keystroke runs, the two subjects in turns, and the median taken:
// single mounts moved by a factor of two between runs on the shared machine.
const MOUNT_ROUNDS = 5;

const WAIT_FOR_SAMPLE = `async (_load, count) => {
  const deadline = performance.now() + 5000;
  while (window.__bench.samples.length < count && performance.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
  return window.__bench.samples.length;
}`;

const HIGHLIGHT_COST = `async (load, body, rounds) => {
  const { highlightMarkdown } = await load("editor/highlightMarkdown.ts");
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    highlightMarkdown(body);
    times.push(performance.now() - start);
  }
  return times;
}`;

// The pieces of one keystroke's work at the end of the entry, each timed alone in the engine: the
// render layer's HTML and its lines (whole, and through the editor's cache of pieces), the undo
// step's diff, and the caret's measurement in the mounted editor (left mounted by the last
// keystroke run).
const PIECE_COSTS = `async (load, body, rounds) => {
  const { highlightMarkdown } = await load("editor/highlightMarkdown.ts");
  const { splitRenderLines } = await load("editor/renderLayerLines.ts");
  const { RenderLayerCache } = await load("editor/renderLayerCache.ts");
  const { makeUndoChange } = await load("editor/undo.ts");
  const { editorCaretCoords } = await load("editor/layerCaretCoords.ts");
  const next = body + "x";
  const html = highlightMarkdown(next);
  const timed = (work) => {
    const times = [];
    for (let i = 0; i < rounds; i++) {
      const start = performance.now();
      work(i);
      times.push(performance.now() - start);
    }
    return times.sort((a, b) => a - b)[Math.floor(rounds / 2)];
  };
  const textarea = document.querySelector("body > div:last-child textarea");
  const layer = document.querySelector("body > div:last-child .write-area__render");
  // Mounting the layer alone: its line blocks built, then laid out, in a box like the editor's.
  const { patchRenderLayer } = await load("editor/renderLayerLines.ts");
  const lines = splitRenderLines(html + "\u200B");
  const box = document.createElement("div");
  box.className = "write-area";
  box.style.cssText = "position:fixed;left:0;top:0;width:760px;height:560px;visibility:hidden";
  const mountLayer = document.createElement("div");
  mountLayer.className = "write-area__render";
  box.append(mountLayer);
  document.body.append(box);
  const builtAt = performance.now();
  patchRenderLayer(mountLayer, [], [lines]);
  const laidOutAt = performance.now();
  void mountLayer.scrollHeight;
  const doneAt = performance.now();
  box.remove();
  return {
    layerBlocksBuilt: laidOutAt - builtAt,
    layerLaidOut: doneAt - laidOutAt,
    highlight: timed(() => highlightMarkdown(next)),
    split: timed(() => splitRenderLines(html)),
    cachedLayerLines: (() => {
      const cache = new RenderLayerCache();
      cache.layerLines(body, "\u200B");
      return timed((i) => cache.layerLines(i % 2 ? body : next, "\u200B"));
    })(),
    undoDiff: timed(() => makeUndoChange(body, next, { start: body.length, end: body.length }, { start: next.length, end: next.length }, "insertText")),
    readValue: timed(() => textarea.value.length),
    caret: textarea && layer ? timed((i) => { layer.style.paddingBottom = (i % 2) + "px"; editorCaretCoords(textarea, layer, textarea.selectionStart); }) : null,
  };
}`;

interface Stages {
  toInput: number;
  toCommit: number;
  toFrame: number;
  toPaint: number;
}

interface Figures {
  median: number;
  p90: number;
  max: number;
}

function figures(samples: number[]): Figures {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p90: at(0.9), max: sorted[sorted.length - 1] };
}

const ms = (value: number) => `${value.toFixed(1)} ms`;

interface Typed {
  samples: number[];
  stages: Stages[];
}

async function typeBlock(session: NimbrelSession, subject: "textarea" | "writeArea", body: string, keys: number): Promise<Typed> {
  await inPage<number>(session, MOUNT, subject, body);
  const field = await session.driver.findElement({ css: "body > div:last-child textarea" });
  const letters = "the quick brown fox jumps over a lazy dog ";
  for (let i = 0; i < WARM_UP + keys; i++) {
    const letter = letters[i % letters.length];
    await field.sendKeys(letter === " " ? Key.SPACE : letter);
    await inPage<number>(session, WAIT_FOR_SAMPLE, i + 1);
  }
  const samples = await inPage<number[]>(session, "async () => window.__bench.samples");
  const stages = await inPage<Stages[]>(session, "async () => window.__bench.stages");
  return { samples: samples.slice(WARM_UP), stages: stages.slice(WARM_UP) };
}

interface Latency {
  latency: Figures;
  breakdown: Stages;
}

/** Both subjects' keystrokes with `body`, typed in turns. */
async function keystrokeLatency(session: NimbrelSession, body: string): Promise<{ textarea: Latency; writeArea: Latency }> {
  const typed: Record<"textarea" | "writeArea", Typed> = { textarea: { samples: [], stages: [] }, writeArea: { samples: [], stages: [] } };
  for (let block = 0; block < BLOCKS; block++) {
    for (const subject of ["textarea", "writeArea"] as const) {
      const { samples, stages } = await typeBlock(session, subject, body, KEYSTROKES / BLOCKS);
      typed[subject].samples.push(...samples);
      typed[subject].stages.push(...stages);
    }
  }
  const summary = ({ samples, stages }: Typed): Latency => {
    const stageMedian = (key: keyof Stages) => figures(stages.map((stage) => stage[key])).median;
    return {
      latency: figures(samples),
      breakdown: { toInput: stageMedian("toInput"), toCommit: stageMedian("toCommit"), toFrame: stageMedian("toFrame"), toPaint: stageMedian("toPaint") },
    };
  };
  return { textarea: summary(typed.textarea), writeArea: summary(typed.writeArea) };
}

async function mountMedian(session: NimbrelSession, body: string): Promise<{ textarea: number; writeArea: number }> {
  const times: Record<"textarea" | "writeArea", number[]> = { textarea: [], writeArea: [] };
  for (let round = 0; round < MOUNT_ROUNDS; round++) {
    for (const subject of ["textarea", "writeArea"] as const) times[subject].push(await inPage<number>(session, MOUNT, subject, body));
  }
  return { textarea: figures(times.textarea).median, writeArea: figures(times.writeArea).median };
}

async function main(): Promise<void> {
  const session = await startNimbrel({ page: "driver/harness.html" });
  try {
    const entry = longEntry(ENTRY_WORDS);
    const short = "A short entry, written this morning.";
    const rows: [string, Latency][] = [];
    const typeBoth = async (label: string, body: string) => {
      const { textarea, writeArea } = await keystrokeLatency(session, body);
      rows.push([`plain textarea, ${label}`, textarea], [`WriteArea, ${label}`, writeArea]);
    };
    const bodies: [string, string][] = [
      ["short body", short],
      [`${ENTRY_WORDS}-word entry`, entry],
    ];
    for (const [label, body] of bodies) await typeBoth(label, body);
    // While the long entry's WriteArea is still mounted.
    const pieces = await inPage<Record<string, number | null>>(session, PIECE_COSTS, entry, 30);
    const highlight = figures(await inPage<number[]>(session, HIGHLIGHT_COST, entry, 30));
    const longest = longEntry(LONGEST_WORDS);
    await typeBoth(`${LONGEST_WORDS}-word entry`, longest);
    const mounts: [string, { textarea: number; writeArea: number }][] = [
      [`${ENTRY_WORDS}-word entry`, await mountMedian(session, entry)],
      [`${LONGEST_WORDS}-word entry`, await mountMedian(session, longest)],
    ];

    console.log(`Keystroke to painted frame, ${KEYSTROKES} keystrokes each in ${BLOCKS} blocks in turns (each after ${WARM_UP} to warm up), WriteArea against the textarea above it:`);
    rows.forEach(([name, { latency }], index) => {
      const floor = index % 2 === 1 ? rows[index - 1][1].latency : null;
      const ratios = floor ? `   ratio ${(latency.median / floor.median).toFixed(2)}x / ${(latency.p90 / floor.p90).toFixed(2)}x` : "";
      console.log(`  ${name.padEnd(36)} median ${ms(latency.median)}   p90 ${ms(latency.p90)}   max ${ms(latency.max)}${ratios}`);
    });
    console.log("Where a keystroke's time goes (medians): keydown to input event / input to end of commit / to next frame / frame to painted:");
    for (const [name, { breakdown }] of rows) {
      console.log(`  ${name.padEnd(36)} ${[breakdown.toInput, breakdown.toCommit, breakdown.toFrame, breakdown.toPaint].map(ms).join(" / ")}`);
    }
    console.log(`Pieces of one keystroke at the end of the ${ENTRY_WORDS}-word entry, each alone (median of 30):`);
    for (const [name, value] of Object.entries(pieces)) console.log(`  ${name.padEnd(36)} ${value === null ? "-" : ms(value)}`);
    console.log(`Rendering the ${ENTRY_WORDS}-word entry (${entry.length} characters):`);
    console.log(`  render layer HTML (highlightMarkdown)  median ${ms(highlight.median)}   p90 ${ms(highlight.p90)}`);
    console.log(`Mount to first painted frame, median of ${MOUNT_ROUNDS} in turns (plain textarea / WriteArea):`);
    for (const [name, { textarea, writeArea }] of mounts) {
      console.log(`  ${name.padEnd(36)} ${ms(textarea)} / ${ms(writeArea)}   ratio ${(writeArea / textarea).toFixed(2)}x`);
    }
  } finally {
    await session.stop();
  }
}

await main();
