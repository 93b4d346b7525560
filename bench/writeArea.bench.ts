// The editor's costs in the real program: keystroke-to-paint latency in the WriteArea against a
// plain textarea in the same engine and window, with a short body and at the end of a
// 5,000-word entry, and the cost of rendering that entry (its render layer's HTML, and a mount up
// to the first painted frame). Run it with `bench/run.sh editor`; it prints figures and asserts nothing.
import { Key } from "../ui/driver/webdriver";
import { LINK_PRODUCT_STYLESHEETS } from "../ui/driver/productStylesheets";
import { inPage, startNimbrel, type NimbrelSession } from "../ui/driver/nimbrel";

const KEYSTROKES = 120;
const WARM_UP = 10;
const ENTRY_WORDS = 5000;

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

  const state = { samples: [], pendingKey: null };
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
      return React.createElement(WriteArea, { body: text, onBodyChange: setText, replayRef: null, onImageFiles: () => {} });
    }
    const root = createRoot(container);
    root.render(React.createElement(Editor));
    unmount = () => { root.unmount(); container.remove(); };
  }
  const mountMs = (await afterPaint()) - started;
  const field = container.querySelector("textarea");
  field.focus();
  field.setSelectionRange(body.length, body.length);
  const onKeyDown = (event) => { state.pendingKey = event.timeStamp; };
  const onInput = () => {
    const pressed = state.pendingKey;
    state.pendingKey = null;
    if (pressed === null) return;
    afterPaint().then((painted) => state.samples.push(painted - pressed));
  };
  window.addEventListener("keydown", onKeyDown, true);
  window.addEventListener("input", onInput);
  state.unmount = () => {
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("input", onInput);
    unmount();
  };
  window.__bench = state;
  return mountMs;
}`;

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

async function keystrokeLatency(session: NimbrelSession, subject: "textarea" | "writeArea", body: string) {
  const mountMs = await inPage<number>(session, MOUNT, subject, body);
  const field = await session.driver.findElement({ css: "body > div:last-child textarea" });
  const letters = "the quick brown fox jumps over a lazy dog ";
  for (let i = 0; i < WARM_UP + KEYSTROKES; i++) {
    const letter = letters[i % letters.length];
    await field.sendKeys(letter === " " ? Key.SPACE : letter);
    await inPage<number>(session, WAIT_FOR_SAMPLE, i + 1);
  }
  const samples = await inPage<number[]>(session, "async () => window.__bench.samples");
  return { mountMs, latency: figures(samples.slice(WARM_UP)) };
}

async function main(): Promise<void> {
  const session = await startNimbrel({ page: "driver/harness.html" });
  try {
    const entry = longEntry(ENTRY_WORDS);
    const short = "A short entry, written this morning.";
    const rows: [string, { mountMs: number; latency: Figures }][] = [];
    rows.push(["plain textarea, short body", await keystrokeLatency(session, "textarea", short)]);
    rows.push(["WriteArea, short body", await keystrokeLatency(session, "writeArea", short)]);
    rows.push([`plain textarea, ${ENTRY_WORDS}-word entry`, await keystrokeLatency(session, "textarea", entry)]);
    rows.push([`WriteArea, ${ENTRY_WORDS}-word entry`, await keystrokeLatency(session, "writeArea", entry)]);
    const highlight = figures(await inPage<number[]>(session, HIGHLIGHT_COST, entry, 30));

    console.log(`Keystroke to painted frame, ${KEYSTROKES} keystrokes each (after ${WARM_UP} to warm up):`);
    for (const [name, { latency }] of rows) {
      console.log(`  ${name.padEnd(36)} median ${ms(latency.median)}   p90 ${ms(latency.p90)}   max ${ms(latency.max)}`);
    }
    console.log(`Rendering the ${ENTRY_WORDS}-word entry (${entry.length} characters):`);
    console.log(`  render layer HTML (highlightMarkdown)  median ${ms(highlight.median)}   p90 ${ms(highlight.p90)}`);
    for (const [name, { mountMs }] of rows.filter(([name]) => name.includes("entry"))) {
      console.log(`  mount to first painted frame, ${name.split(",")[0].padEnd(14)} ${ms(mountMs)}`);
    }
  } finally {
    await session.stop();
  }
}

await main();
