// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { renderEntryHtml } from "./markdownRenderer";

const parse = (html: string) => new DOMParser().parseFromString(`<body>${html}</body>`, "text/html").body;

describe("raw HTML in an entry", () => {
  it.each([
    ["a script", "Hi <script>window.hacked = 1</script> there", "script"],
    ["a style element", "<style>body { display: none }</style>\n\nText", "style"],
    ["a frame", '<iframe src="https://example.org"></iframe>', "iframe"],
    ["an object", '<object data="x.swf"></object><embed src="x.swf">', "object, embed"],
    ["a form", '<form action="https://example.org"><input name="q"><button>Go</button></form>', "form, input, button"],
    ["a text input", 'Before <input type="text" value="x"> <input type="password"> after', "input"],
    ["a dialog", "<dialog open>covers</dialog>", "dialog"],
    ["svg with script", "<svg><script>1</script><style>*{}</style></svg>", "svg, script, style"],
    ["a meta refresh", '<meta http-equiv="refresh" content="0;url=https://example.org">', "meta"],
  ])("removes %s", (_what, markdown, selector) => {
    expect(parse(renderEntryHtml(markdown)).querySelectorAll(selector)).toHaveLength(0);
  });

  it("removes event handlers, style, id and foreign classes, keeps the renderer's own", () => {
    const body = parse(
      renderEntryHtml(
        '<div style="position:fixed;inset:0" onclick="alert(1)" id="root" class="app__notice">cover</div>\n\n' +
          '<img src="x" onerror="alert(1)">\n\nA note[^n1]\n\n```js\ncode\n```\n\n[^n1]: text',
      ),
    );
    for (const element of body.querySelectorAll("*")) {
      for (const attribute of element.getAttributeNames()) {
        expect(attribute.startsWith("on"), `${element.tagName} ${attribute}`).toBe(false);
        expect(["style", "id"]).not.toContain(attribute);
      }
    }
    expect(body.querySelector("div")?.getAttribute("class")).toBeNull();
    expect(body.textContent).toContain("cover");
    expect(body.querySelector("sup.entry-note-ref")?.getAttribute("data-note-id")).toBe("n1");
    expect(body.querySelector("code")?.className).toBe("language-js");
  });

  it.each([
    ["https://example.org/a", "https://example.org/a"],
    ["http://example.org", "http://example.org"],
    ["mailto:me@example.org", "mailto:me@example.org"],
    ["tel:+441234", "tel:+441234"],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["blob:x", null],
    ["data:text/html,hi", null],
    ["other.md", null],
    ["#top", null],
  ])("keeps a link to %s only when it is a web, mail or phone address", (target, kept) => {
    const link = parse(renderEntryHtml(`[label](${target}) and <a href="${target}">raw</a>`)).querySelectorAll("a");
    expect(link).toHaveLength(2);
    for (const a of link) expect(a.getAttribute("href")).toBe(kept);
  });

  it("keeps photos, Markdown's own output and read-only task boxes", () => {
    const body = parse(
      renderEntryHtml("# Day\n\n**bold** ==mark== ~~gone~~\n\n![](blob:http://x/1) ![a](data:image/png;base64,AAAA)\n\n- [x] done\n\n> quote"),
    );
    expect([...body.querySelectorAll("img")].map((img) => img.getAttribute("src"))).toEqual([
      "blob:http://x/1",
      "data:image/png;base64,AAAA",
    ]);
    for (const selector of ["h1", "strong", "mark", "del", "blockquote", "li"]) expect(body.querySelector(selector), selector).not.toBeNull();
    const box = body.querySelector("input");
    expect(box?.getAttribute("type")).toBe("checkbox");
    expect(box?.hasAttribute("disabled")).toBe(true);
  });

  it.each([
    ["a remote video", '<video src="https://example.org/v.mp4" poster="https://example.org/p.jpg" autoplay></video>'],
    ["a video with remote sources", '<video controls><source src="https://example.org/v.webm"><track src="http://example.org/c.vtt"></video>'],
    ["a remote audio", '<audio src="http://example.org/a.mp3" autoplay></audio>'],
    ["an audio with a relative source", '<audio><source src="a.mp3"></audio>'],
    ["a picture with a remote source set", '<picture><source srcset="https://example.org/p.jpg"><img src="blob:http://x/1" srcset="https://example.org/q.jpg 2x"></picture>'],
    ["a table with a background", '<table background="https://example.org/b.jpg"><tr><td background="https://example.org/c.jpg">x</td></tr></table>'],
    ["a link that pings", '<a href="https://example.org" ping="https://example.org/track">x</a>'],
  ])("leaves nothing that would fetch in %s", (_what, markdown) => {
    const body = parse(renderEntryHtml(markdown));
    for (const element of body.querySelectorAll("*")) {
      for (const attribute of ["src", "poster", "srcset", "background", "ping"]) {
        const value = element.getAttribute(attribute);
        if (value !== null) expect(value, `${element.tagName} ${attribute}`).toMatch(/^blob:/);
      }
    }
    expect(body.querySelectorAll("video, audio, track")).toHaveLength(0);
  });

  it("keeps media that plays from memory, without a remote poster", () => {
    const body = parse(
      renderEntryHtml('<video src="blob:http://x/v" poster="https://example.org/p.jpg" controls></video>\n\n<audio><source src="data:audio/wav;base64,AAAA"><source src="https://example.org/a.mp3"></audio>'),
    );
    const video = body.querySelector("video");
    expect(video?.getAttribute("src")).toBe("blob:http://x/v");
    expect(video?.hasAttribute("poster")).toBe(false);
    expect([...body.querySelectorAll("audio source")].map((source) => source.getAttribute("src"))).toEqual(["data:audio/wav;base64,AAAA"]);
  });
});
