// @vitest-environment jsdom
import { Marked } from "marked";
import { describe, expect, it } from "vitest";
import { renderEntryHtml, renderHelpHtml } from "./markdownRenderer";
import { noteDateLabel, renderInlineNotes, renderTraditionalFootnotes } from "./noteRendering";
import { notesInOrder } from "../journal/notes";

const hiddenRef = (id: string) => `<sup class="entry-note-ref" data-note-id="${id}" aria-hidden="true"></sup>`;

describe("rendering entries and help documents", () => {
  it.each<[string, string, string]>([
    ["a line break inside a paragraph", "one\ntwo", "<p>one<br>two</p>\n"],
    ["a highlight with inline Markdown", "a ==**bold** words== b", "<p>a <mark><strong>bold</strong> words</mark> b</p>\n"],
    ["a highlight ends at the first closing pair", "==one== two==", "<p><mark>one</mark> two==</p>\n"],
    ["a highlight cannot cross a line break", "==one\ntwo==", "<p>==one<br>two==</p>\n"],
    ["a reference is left empty and hidden", "said[^n1] so", `<p>said${hiddenRef("n1")} so</p>\n`],
    ["an id is escaped", '[^a"<&>]', `<p>${hiddenRef("a&quot;&lt;&amp;&gt;")}</p>\n`],
    ["a reference in code stays code", "`[^n]`", "<p><code>[^n]</code></p>\n"],
    ["a definition under a paragraph line is removed", "text\n[^n]: the note\nafter",
      "<p>text</p>\n<p>after</p>\n"],
    ["a definition inside a line is neither hidden nor a definition", "see [^n]: this stays",
      "<p>see [^n]: this stays</p>\n"],
    ["a definition after a list item is removed", "- item[^n]\n[^n]: note\n- next",
      `<ul>\n<li>item${hiddenRef("n")}</li>\n<li>next</li>\n</ul>\n`],
    ["equals signs make a level-one heading", "Title\n===", "<h1>Title</h1>\n"],
    ["three dashes make a thematic break after the paragraph", "one\ntwo\n---\nthree",
      "<p>one<br>two</p>\n<hr>\n<p>three</p>\n"],
    ["fewer dashes stay paragraph text", "one\ntwo\n--\nthree", "<p>one<br>two<br>--<br>three</p>\n"],
    // The lexer's text rule looks past a text's end for a mail address: a highlight may start there.
    ["a highlight that starts inside a mail address", "a mail a==b@c.de then ==x==",
      '<p>a mail a<mark><a href="mailto:b@c.de">b@c.de</a> then </mark>x==</p>\n'],
    ["a highlight after a web address", "www.ex==ample.com ==w==",
      '<p><a href="http://www.ex==ample.com">www.ex==ample.com</a> <mark>w</mark></p>\n'],
    ["a highlight after blanks before a line break", "a b  \n==z== c", "<p>a b<br><mark>z</mark> c</p>\n"],
    // Blocks and addresses the lexer is spared from trying where they cannot start.
    ["blocks indented by three blanks", "   > a quote\n\n   <div>html</div>\n\n_ _ _\n\n   ***",
      "<blockquote>\n<p>a quote</p>\n</blockquote>\n   <div>html</div>\n\n<hr>\n<hr>\n"],
    ["a table whose lines start with blanks", "  a | b\n   |-|-|\n  1 | 2",
      "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody><tr>\n<td>1</td>\n<td>2</td>\n</tr>\n</tbody></table>\n"],
    ["addresses in capitals and a mail address", "Visit WWW.Example.com or HTTPS://x.y, mail a.b+c@d.ef",
      '<p>Visit WWW.Example.com or HTTPS://x.y, mail <a href="mailto:a.b+c@d.ef">a.b+c@d.ef</a></p>\n'],
    ["runs of blank lines holding blanks", "a\n  \n \n\n\nb   ", "<p>a</p>\n<p>b   </p>\n"],
    ["blank lines inside indented code", "    code\n\n\n    more", "<pre><code>code\n\n\nmore\n</code></pre>\n"],
    ["a reference whose id the sanitiser takes out", "note[^a-->b] and [^x]",
      `<p>note<sup class="entry-note-ref" aria-hidden="true"></sup> and ${hiddenRef("x")}</p>\n`],
    ["references beside a control character, as text and as a reference", "a[^n] \u0001 &#1; b[^n]",
      `<p>a${hiddenRef("n")} \u0001 \u0001 b${hiddenRef("n")}</p>\n`],
    ["text with the characters the renderer and the page escape", "Tom & Jerry's \"show\": 1 < 2 > 0\u00a0ok",
      "<p>Tom &amp; Jerry's \"show\": 1 &lt; 2 &gt; 0&nbsp;ok</p>\n"],
    ["text the parser reads otherwise than it is written", "&copy; &foo; a\0b \uD83D\uDE00 \uD83D x",
      "<p>\u00a9 &amp;foo; ab \uD83D\uDE00 \uD83D x</p>\n"],
    ["references in a table, a heading, a link and a highlight",
      "| a[^n] |\n|---|\n| *b[^m]* |\n\n# T[^n]\n\n- [x[^n]](https://e.x) ==m[^n]==",
      `<table>\n<thead>\n<tr>\n<th>a${hiddenRef("n")}</th>\n</tr>\n</thead>\n<tbody><tr>\n<td><em>b${hiddenRef("m")}</em></td>\n</tr>\n</tbody></table>\n` +
        `<h1>T${hiddenRef("n")}</h1>\n<ul>\n<li><a href="https://e.x">x${hiddenRef("n")}</a> <mark>m${hiddenRef("n")}</mark></li>\n</ul>\n`],
  ])("entry: %s", (_name, markdown, html) => {
    expect(renderEntryHtml(markdown)).toBe(html);
  });

  it("help documents join the lines of a paragraph but keep the extensions", () => {
    expect(renderHelpHtml("one\ntwo ==marked==\n[^n]: gone\n\nTitle\n===")).toBe(
      "<p>one\ntwo <mark>marked</mark></p>\n<h1>Title</h1>\n",
    );
  });
});

describe("a long paragraph", () => {
  const marked = new Marked({ gfm: true, breaks: true });
  it.each([
    ["lines of links, marks and code", (n: number) => `line ${n} with *some* \`code\` and [a link](https://e.x/p${n})\n`],
    ["lines ending in blanks and backslashes", (n: number) => `line ${n} ends${n % 3 === 0 ? "  " : n % 3 === 1 ? "\\" : ""}\n`],
    ["one line of links and code spans", (n: number) => `a \`code ${n}\` and [the link ${n}](https://e.x/${n}) `],
  ])("renders %s as marked does, read in pieces", (_name, line) => {
    const markdown = Array.from({ length: 3000 }, (_, n) => line(n)).join("");
    expect(renderEntryHtml(markdown)).toBe(marked.parse(markdown, { async: false }));
  });
});

describe("photos in an entry", () => {
  const addresses = new Map([
    ["y.jpg", "blob:y"],
    ["p.jpg", "blob:p"],
  ]);
  it.each<[string, string, ReadonlyMap<string, string>, string]>([
    ["a reference in a code span, with no photos", "`![x](y.jpg)`", new Map(), "<p><code>![x](y.jpg)</code></p>\n"],
    ["a reference in a code span, with photos", "a `![x](y.jpg)` b", addresses, "<p>a <code>![x](y.jpg)</code> b</p>\n"],
    ["a reference in indented code", "    ![z](w.png)\n    ![x](y.jpg)", addresses, "<pre><code>![z](w.png)\n![x](y.jpg)\n</code></pre>\n"],
    ["a reference in fenced code", "```\n![x](y.jpg)\n```", new Map(), "<pre><code>![x](y.jpg)\n</code></pre>\n"],
    ["a photo at its address, its title dropped", 'see ![cap](p.jpg "T")', addresses, '<p>see <img src="blob:p" alt="cap"></p>\n'],
    ["a photo inside a link and a list", "- [![](y.jpg)](https://e.x)", addresses,
      '<ul>\n<li><a href="https://e.x"><img src="blob:y" alt=""></a></li>\n</ul>\n'],
    ["an outside image as written", "![w](https://x.org/a.png)", new Map(), '<p><img src="https://x.org/a.png" alt="w"></p>\n'],
    ["a photo without an address, with its paragraph", "a\n\n![](gone.jpg)  ![](p.jpg)\n\nb", new Map(), "<p>a</p>\n<p>b</p>\n"],
    ["a photo without an address beside text", "a ![](gone.jpg) b", addresses, "<p>a  b</p>\n"],
  ])("%s", (_name, markdown, photos, html) => {
    expect(renderEntryHtml(markdown, photos)).toBe(html);
  });
});

describe("placing notes", () => {
  const body = [
    "First[^2024-03-14] and again[^idea].",
    "",
    "- an item[^item]",
    "",
    "Later[^2024-03-14] and lost[^missing].",
    "",
    "[^2024-03-14]: dated note",
    "[^idea]: an <idea>",
    "[^item]: on the item",
  ].join("\n");

  function render(mode: "inline" | "traditional"): Document {
    const html = renderEntryHtml(body);
    const placed = mode === "inline"
      ? renderInlineNotes(html, notesInOrder(body))
      : renderTraditionalFootnotes(html, notesInOrder(body));
    return new DOMParser().parseFromString(placed, "text/html");
  }

  it("inline: each note follows its block in reference order, inside a list item", () => {
    const doc = render("inline");
    const blocks = Array.from(doc.body.children).map((node) => `${node.tagName} ${node.textContent?.trim()}`);
    expect(blocks).toEqual([
      "P First and again.",
      "ASIDE 14 March 2024dated note",
      "ASIDE an <idea>",
      "UL an itemon the item",
      "P Later and lost.",
      "ASIDE 14 March 2024dated note",
    ]);
    expect(doc.querySelector("li > aside.entry-view__note")?.textContent).toBe("on the item");
    expect(doc.querySelector("aside .entry-view__note-date")?.textContent).toBe("14 March 2024");
    expect(doc.querySelectorAll("sup.entry-note-ref--visible")).toHaveLength(0);
  });

  it("traditional: numbered references and a footnote list", () => {
    const doc = render("traditional");
    const refs = Array.from(doc.querySelectorAll("sup.entry-note-ref"));
    expect(refs.map((ref) => ref.textContent)).toEqual(["1", "2", "3", "4", ""]);
    expect(refs[0].getAttribute("role")).toBe("doc-noteref");
    expect(refs[0].hasAttribute("aria-hidden")).toBe(false);
    expect(refs[4].classList.contains("entry-note-ref--visible")).toBe(false);

    const section = doc.querySelector("section.entry-view__footnotes")!;
    expect(section.getAttribute("role")).toBe("doc-endnotes");
    expect(section.getAttribute("aria-label")).toBe("Footnotes");
    expect(doc.body.lastElementChild).toBe(section);
    const items = Array.from(section.querySelectorAll("ol > li"));
    expect(items.map((item) => item.getAttribute("data-note-id"))).toEqual(["2024-03-14", "idea", "item", "2024-03-14"]);
    expect(items[0].innerHTML).toBe(
      '<button class="entry-view__fn-ord" type="button" aria-label="Back to reference 1">1</button> ' +
        '<span class="entry-view__fn-text">dated note</span> <span class="entry-view__fn-date">14 March 2024</span>',
    );
    expect(items[1].querySelector(".entry-view__fn-text")?.textContent).toBe("an <idea>");
    expect(items[3].querySelector(".entry-view__fn-text")?.textContent).toBe("dated note");
  });

  it("leaves the HTML as it was when there is nothing to place", () => {
    const html = renderEntryHtml("lost[^missing]");
    expect(renderInlineNotes(html, [])).toBe(html);
    expect(renderTraditionalFootnotes(html, [])).toBe(html);
    expect(renderTraditionalFootnotes(html, [{ id: "other", text: "x" }])).toBe(html);
    expect(renderInlineNotes(html, [{ id: "other", text: "x" }])).toBe(html);
  });

  it.each<[string, string | null]>([
    ["2019-03-14", "14 March 2019"],
    ["2019-03-14-2", "14 March 2019"],
    ["2019-02-30", null],
    ["2019-3-14", null],
    ["idea", null],
  ])("date label of %j", (id, label) => {
    expect(noteDateLabel(id)).toBe(label);
  });
});
