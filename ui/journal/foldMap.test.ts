// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { findFoldedRange, foldedText, foldMarkdown } from "./foldMap";
import { addHighlight, highlightAround, highlightRanges, highlightTexts, indexHighlights, isSentenceHighlighted, removeHighlightsTouching, highlightsTouching, removeHighlight, toggleSentenceHighlight } from "./highlights";
import { contextAtPoint, contextOfRange, foldedContextAt, locateContext, locateRange, textOffsetAtPoint, textOffsetIn, type TextContext } from "./pageContext";

describe("foldMarkdown", () => {
  it.each([
    [
      "a quoted heading with emphasis, a link, an image and a note",
      "> ## A *quoted* [lake **walk**](https://x.example/a) ![the view](v.jpg) today[^n1]\n\n[^n1]: cold wind",
      "A quoted lake walk today",
    ],
    ["an escaped star stays, a bare one goes", "2 \\* 3 * 4", "2 * 3 4"],
    ["list markers and ordered numbers go", "- milk\n1. eggs\n* tea", "milk eggs tea"],
    ["whitespace runs become one space, ends give nothing", "  one \t\n\n two  \n", "one two"],
    ["highlight marks go, single equals stay", "a ==b== c = d", "a b c = d"],
    ["bare addresses go up to the next blank", "go to http://a.example/x?y now", "go to now"],
    ["a reference-like head mid-line is kept as text", "see [^x]: here", "see [^x]: here"],
    ["a link may run across a line end", "[two\nlines](u) end", "two lines end"],
    ["a hash mid-line is text", "C# is fun", "C# is fun"],
    ["a hashtag at a line start is text", "#tag\n# Title", "#tag Title"],
    ["nested list items lose their markers as top-level ones do", "- a\n  - foo bar\n\t* b\n    1. c\n  + d", "a foo bar b c d"],
    ["a quote and a heading inside a list item lose their marks", "- a\n  > b\n  ## c\n> - d\n>   - e", "a b c d e"],
    ["indentation that leads to no mark is a gap", "a\n  -b\n   #c\n  2.d", "a -b #c 2.d"],
  ])("%s", (_name, source, folded) => {
    expect(foldedText(source)).toBe(folded);
  });

  it("tie every visible character to the source character it came from", () => {
    const source = "> ## A *quoted* [lake](u)  \n\nword\\_s ==x==";
    const { text, map } = foldMarkdown(source);
    expect(text).toBe("A quoted lake word_s x");
    expect(map).toHaveLength(text.length);
    for (let i = 0; i < text.length; i++) {
      if (text[i] === " ") expect(source[map[i]]).toMatch(/\s/);
      else expect(source[map[i]]).toBe(text[i]);
    }
    // A folded space stands for the first whitespace of its run.
    expect(map[text.indexOf(" word")]).toBe(source.indexOf("  \n\nword"));
  });
});

describe("findFoldedRange", () => {
  it("find a needle written without marks and with single spaces", () => {
    const body = "It was **bold**  move.";
    expect(findFoldedRange(body, "bold move")).toEqual({ a: 9, b: 21 });
    expect(findFoldedRange(body, "Bold move")).toBeNull();
    expect(findFoldedRange(body, "**")).toBeNull();
    expect(findFoldedRange("a b a b", "a b")).toEqual({ a: 0, b: 3 });
  });
});

describe("highlight model", () => {
  it("read highlights line by line, left to right", () => {
    const body = "===word== and ==two words== ==**bold** [l](http://u)==\n==not\nacross==";
    expect(highlightRanges(body)).toEqual([
      { a: 3, b: 7 },
      { a: 16, b: 25 },
      { a: 30, b: 52 },
    ]);
    expect(highlightTexts(body)).toEqual(["word", "two words", "bold l"]);
    expect(highlightTexts("==** **== ok")).toEqual([]);
  });

  it("index at most 20 plain highlight texts of at most 200 characters", () => {
    const many = Array.from({ length: 25 }, (_, i) => `==h${i}==`).join(" ");
    expect(indexHighlights(many)).toEqual(Array.from({ length: 20 }, (_, i) => `h${i}`));
    const long = "x".repeat(250);
    expect(indexHighlights(`==${long}==`)).toEqual([`${"x".repeat(200)}…`]);
    expect(indexHighlights("==**  spaced   out**== ==__== ==[a](http://b)==")).toEqual(["spaced out", "a"]);
  });

  it("tell whether a sentence is highlighted, in either direction of containment", () => {
    const body = "Before. ==The *whole* sentence.== After ==this==.";
    expect(isSentenceHighlighted(body, "The whole sentence.")).toBe(true);
    expect(isSentenceHighlighted(body, "whole")).toBe(true);
    expect(isSentenceHighlighted(body, "After this.")).toBe(true);
    expect(isSentenceHighlighted(body, "Before.")).toBe(false);
    expect(isSentenceHighlighted(body, "**")).toBe(false);
  });

  it("find the highlight around a range, boundaries included", () => {
    const body = "a ==bc== d";
    expect(highlightAround(body, 4, 6)).toEqual({ a: 4, b: 6 });
    expect(highlightAround(body, 6, 6)).toEqual({ a: 4, b: 6 });
    expect(highlightAround(body, 3, 5)).toBeNull();
  });

  function select(body: string, from: string, to: string): [number, number] {
    return [body.indexOf(from), body.indexOf(to) + to.length];
  }

  it.each([
    ["one word", "Say hello there.", "hello", "hello", "Say ==hello== there."],
    ["each line of a selection apart", "one two\nthree four", "one", "four", "==one two==\n==three four=="],
    ["blank lines and edge blanks kept outside", "a\n\n  b c  \nd", "a", "d", "==a==\n\n  ==b c==  \n==d=="],
    ["a start inside a highlight swallows it", "a ==bc de== fg hi", "c de", "fg", "a ==bc de fg== hi"],
    ["an end inside a highlight swallows it", "ab ==cd== ef", "ab", "c", "==ab cd== ef"],
    ["two highlights merge into one", "==a== b ==c==", "a", "c", "==a b c=="],
    ["list items, their markers outside", "- one\n- two\n  - three", "one", "three", "- ==one==\n- ==two==\n  - ==three=="],
    ["a heading and a quote, their marks outside", "# Title\n> said", "# Title", "said", "# ==Title==\n> ==said=="],
    ["a note definition between lines, left as it is", "a\n[^1]: n\nb", "a", "b", "==a==\n[^1]: n\n==b=="],
  ])("add a highlight over %s", (_name, body, from, to, expected) => {
    const [start, end] = select(body, from, to);
    const edit = addHighlight(body, start, end);
    expect(edit?.body).toBe(expected);
  });

  it("place the caret after the added marks", () => {
    expect(addHighlight("Say hello there.", 4, 9)).toEqual({ body: "Say ==hello== there.", caret: 13 });
    expect(addHighlight("abc", -5, 99)).toEqual({ body: "==abc==", caret: 7 });
  });

  it.each([
    ["whitespace only", "a   b", 1, 4],
    ["marks only", "a ** b", 2, 4],
    ["an existing highlight exactly", "a ==b== c", 4, 5],
    ["an empty range", "abc", 2, 1],
  ])("add nothing over %s", (_name, body, start, end) => {
    expect(addHighlight(body, start, end)).toBeNull();
  });

  it("remove the highlight around a caret at its inner end", () => {
    expect(removeHighlight("a ==bc== d", 6, 6)).toEqual({ body: "a bc d", caret: 4 });
    expect(removeHighlight("a ==bc== d", 0, 1)).toBeNull();
  });

  it("toggle a sentence's highlight on, off and on again when only some of it is marked", () => {
    const body = "First one. The **second** one. Third.";
    const on = toggleSentenceHighlight(body, "The second one.");
    expect(on).toEqual({ body: "First one. ==The **second** one.== Third.", highlighted: true });
    const off = toggleSentenceHighlight(on!.body, "The second one.");
    expect(off).toEqual({ body, highlighted: false });
    const partly = toggleSentenceHighlight("A ==b c== d.", "c d.");
    expect(partly).toEqual({ body: "A ==b c d.==", highlighted: true });
    expect(toggleSentenceHighlight(body, "Not there.")).toBeNull();
  });
});

describe("locateContext", () => {
  const context = (before: string, after: string, foldedIdx: number): TextContext => ({ before, after, foldedIdx });

  it("take the occurrence nearest the point's folded index", () => {
    const source = "the cat sat. *the cat* sat.";
    const fold = foldedText(source);
    const second = fold.lastIndexOf("cat");
    expect(locateContext(source, context("the ", "cat sat", second))).toBe(source.lastIndexOf("cat"));
    expect(locateContext(source, context("the ", "cat sat", 0))).toBe(source.indexOf("cat"));
  });

  it("find a context whose outer ends changed by shrinking it", () => {
    const source = "We walked along the **river** bank at dawn.";
    const ctx = context("XXXXwalked along the ", "river bank atYYYY", 17);
    expect(locateContext(source, ctx)).toBe(source.indexOf("river"));
  });

  it("map a point at the end and give null for text that is not there", () => {
    expect(locateContext("ab cd", context("ab cd", "", 5))).toBe(5);
    expect(locateContext("ab cd", context("zz", "qq", 0))).toBeNull();
    expect(locateContext("ab cd", context("a", "b", 0))).toBeNull();
  });
});

describe("anchoring in the page", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    document.body.innerHTML = "";
    delete (document as { caretPositionFromPoint?: unknown }).caretPositionFromPoint;
    delete (document as { caretRangeFromPoint?: unknown }).caretRangeFromPoint;
  });

  function mount(html: string): HTMLElement {
    document.body.innerHTML = `<div id="outside">elsewhere</div><article id="root">${html}</article>`;
    return document.getElementById("root")!;
  }

  function textNodeOf(root: Element, selector: string): Text {
    return root.querySelector(selector)!.firstChild as Text;
  }

  it("count every text character before a point inside the root", () => {
    const root = mount("<p>Hello <b>big</b> world</p>");
    const big = textNodeOf(root, "b");
    expect(textOffsetIn(root, big, 1)).toBe(7);
    expect(textOffsetIn(root, root, 0)).toBe(0);
    expect(textOffsetIn(root, big, 99)).toBeNull();
    expect(textOffsetIn(root, document.getElementById("outside")!, 0)).toBeNull();
  });

  // The rendered entry of this source, with an inline note that is not in the running text.
  const SOURCE = "First  *words* here.[^1] Then\u00a0more words.\n\n[^1]: a side note";
  const PAGE =
    '<p>First words here.<span class="entry-view__note">a side note</span> Then\u00a0more words.</p>';

  it("take a context of visible text around a point, skipping notes, and find it in the source", () => {
    const root = mount(PAGE);
    const paragraph = root.querySelector("p")!;
    const then = paragraph.lastChild as Text;
    const ctx = foldedContextAt(root, then, 1, ".entry-view__note");
    expect(ctx).toEqual({ before: "First words here.", after: " Then more words.", foldedIdx: 17 });
    expect(locateContext(SOURCE, ctx!)).toBe(SOURCE.indexOf(" Then"));
    const inNote = foldedContextAt(root, textNodeOf(root, "span"), 2);
    expect(inNote?.foldedIdx).toBe(foldedText("First words here. Then more words.").length);
  });

  it("turn a selection into two contexts that find its source range", () => {
    const root = mount(PAGE);
    const first = root.querySelector("p")!.firstChild as Text;
    const range = document.createRange();
    range.setStart(first, first.data.indexOf("words"));
    range.setEnd(first, first.data.indexOf(" here"));
    const contexts = contextOfRange(root, range);
    expect(contexts).not.toBeNull();
    const start = locateContext(SOURCE, contexts!.start);
    const end = locateContext(SOURCE, contexts!.end);
    // Points between words map to the whitespace before the word; the fold of the span is exact.
    expect(foldedText(SOURCE.slice(start!, end!))).toBe("words");
    const outside = document.createRange();
    outside.selectNodeContents(document.getElementById("outside")!);
    expect(contextOfRange(root, outside)).toBeNull();
  });

  it("ask the standard caret service first and accept only points inside the root", () => {
    const root = mount(PAGE);
    const first = root.querySelector("p")!.firstChild as Text;
    const outside = document.getElementById("outside")!.firstChild as Text;
    const rangeAt = (node: Node, offset: number) => {
      const range = document.createRange();
      range.setStart(node, offset);
      return range;
    };
    const withServices = (position: Node | null, range: Node | null) => {
      Object.assign(document, {
        caretPositionFromPoint: () => (position ? { offsetNode: position, offset: 6 } : null),
        caretRangeFromPoint: () => (range ? rangeAt(range, 2) : null),
      });
    };
    withServices(first, outside);
    expect(textOffsetAtPoint(root, 1, 1)).toBe(6);
    expect(contextAtPoint(root, 1, 1)).toMatchObject({ before: "First", foldedIdx: 5 });
    withServices(outside, first);
    expect(textOffsetAtPoint(root, 1, 1)).toBe(2);
    withServices(outside, outside);
    expect(textOffsetAtPoint(root, 1, 1)).toBeNull();
    expect(contextAtPoint(root, 1, 1)).toBeNull();
  });

  it("give null when the engine has no caret service", () => {
    const root = mount(PAGE);
    expect(textOffsetAtPoint(root, 1, 1)).toBeNull();
    expect(contextAtPoint(root, 1, 1)).toBeNull();
  });
});

describe("selection anchoring over a highlight", () => {
  // The page as the reading view renders "Hello ==big bright world== there.": the marks gone, the
  // highlight a <mark> of its own.
  const body = "Hello ==big bright world== there.";
  function selectionSpan(from: string, to: string) {
    document.body.innerHTML = "<div><p>Hello <mark>big bright world</mark> there.</p></div>";
    const root = document.body.firstElementChild!;
    const texts: Text[] = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node as Text);
    // A point given as "<text>|" sits right after that text in the node that holds it; "|<text>"
    // right before it, the way an engine reports a double-clicked word's edges.
    const point = (marker: string): [Node, number] => {
      const after = marker.startsWith("|");
      const word = marker.replace("|", "");
      for (const text of texts) {
        const at = text.data.indexOf(word);
        if (at >= 0) return after ? [text, at] : [text, at + word.length];
      }
      throw new Error(marker);
    };
    const range = document.createRange();
    range.setStart(...point(from));
    range.setEnd(...point(to));
    const contexts = contextOfRange(root, range)!;
    return locateRange(body, contexts);
  }

  it.each([
    ["the whole highlight", "|big", "world|", "big bright world"],
    ["the whole highlight from the blank before it", "Hello |", "world|", "big bright world"],
    ["its first word", "|big", "big|", "big"],
    ["its last word", "|world", "world|", "world"],
    ["a middle word", "|bright", "bright|", "bright"],
    ["across its opening edge", "|Hello", "big|", "Hello ==big"],
    ["across its closing edge", "|world", "there|", "world== there"],
  ])("%s offers removal and leaves the text without the marks", (_name, from, to, source) => {
    const span = selectionSpan(from, to);
    expect(span && body.slice(span.a, span.b)).toBe(source);
    expect(highlightsTouching(body, span!.a, span!.b)).toHaveLength(1);
    expect(removeHighlightsTouching(body, span!.a, span!.b)?.body).toBe("Hello big bright world there.");
  });

  it("a selection of plain text beside a highlight touches none, and adding marks just that text", () => {
    const span = selectionSpan("|there", "there|");
    expect(body.slice(span!.a, span!.b)).toBe("there");
    expect(highlightsTouching(body, span!.a, span!.b)).toEqual([]);
    expect(addHighlight(body, span!.a, span!.b)?.body).toBe("Hello ==big bright world== ==there==.");
  });

  it("removes every highlight a selection spans and keeps the caret at the last one's end", () => {
    const two = "==one== and ==two== end";
    const edit = removeHighlightsTouching(two, 2, 16)!;
    expect(edit.body).toBe("one and two end");
    expect(edit.body.slice(0, edit.caret)).toBe("one and two");
  });
});

describe("selection anchoring across line breaks and blocks", () => {
  afterEach(() => {
    document.body.innerHTML = "";
  });

  // Pages as the reading view renders their bodies: a single line feed becomes a <br> with no
  // text of its own, a nested list item a block inside its parent's, and a renderer may or may
  // not put a line feed between blocks.
  const LINES = "line one\nline two\nline three";
  const LINES_PAGE = "<p>line one<br>line two<br>line three</p>";
  const NESTED = "- a\n  - foo bar\n- c";
  const NESTED_PAGE = "<ul>\n<li>a<ul>\n<li>foo bar</li>\n</ul>\n</li>\n<li>c</li>\n</ul>\n";
  const NESTED_BARE = "<ul><li>a<ul><li>foo bar</li></ul></li><li>c</li></ul>";

  // A point is "<text>|" (right after that text) or "|<text>" (right before it) in the first text
  // node holding it, or "<n>" for the n-th child of the element holding the line breaks, the way
  // an engine reports a selection's end after a <br>.
  function span(body: string, html: string, from: string, to: string): string | null {
    document.body.innerHTML = `<div>${html}</div>`;
    const root = document.body.firstElementChild!;
    const texts: Text[] = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node as Text);
    const point = (marker: string): [Node, number] => {
      if (/^\d+$/.test(marker)) return [root.querySelector("br")!.parentNode!, Number(marker)];
      const before = marker.startsWith("|");
      const word = marker.replace("|", "");
      for (const text of texts) {
        const at = text.data.indexOf(word);
        if (at >= 0) return [text, before ? at : at + word.length];
      }
      throw new Error(marker);
    };
    const range = document.createRange();
    range.setStart(...point(from));
    range.setEnd(...point(to));
    const contexts = contextOfRange(root, range);
    const found = contexts && locateRange(body, contexts);
    return found && body.slice(found.a, found.b);
  }

  it.each([
    ["a whole first line ending at its break", LINES, LINES_PAGE, "|line one", "line one|", "line one"],
    ["a whole first line taken with its break", LINES, LINES_PAGE, "|line one", "2", "line one"],
    ["a whole first line ending at the next line's start", LINES, LINES_PAGE, "|line one", "|line two", "line one"],
    ["a selection starting at a break", LINES, LINES_PAGE, "1", "line two|", "line two"],
    ["a selection across a break", LINES, LINES_PAGE, "|one", "line t|", "one\nline t"],
    ["a whole middle line", LINES, LINES_PAGE, "2", "line two|", "line two"],
    ["a whole last line", LINES, LINES_PAGE, "|line three", "line three|", "line three"],
    ["every line", LINES, LINES_PAGE, "|line one", "line three|", LINES],
    ["short lines", "ab\ncd\nef", "<p>ab<br>cd<br>ef</p>", "|cd", "cd|", "cd"],
    ["a highlighted line ending at its break", "==line one==\nline two", "<p><mark>line one</mark><br>line two</p>", "|line one", "line one|", "line one"],
    ["across a nested list item", NESTED, NESTED_PAGE, "|a", "bar|", "a\n  - foo bar"],
    ["out of a nested list item", NESTED, NESTED_PAGE, "|bar", "c|", "bar\n- c"],
    ["across nested items with no line feeds between the blocks", NESTED, NESTED_BARE, "|a", "c|", NESTED.slice(2)],
    ["a nested item after a paragraph", "a\n  - foo bar", "<p>a</p>\n<ul>\n<li>foo bar</li>\n</ul>", "|a", "foo|", "a\n  - foo"],
    ["paragraphs with no line feed between", "one\n\ntwo", "<p>one</p><p>two</p>", "|one", "two|", "one\n\ntwo"],
    ["a quote inside a list item", "- a\n  > said so", "<ul><li>a<blockquote><p>said so</p></blockquote></li></ul>", "|a", "said|", "a\n  > said"],
  ])("%s is found in the source", (_name, body, html, from, to, expected) => {
    expect(span(body, html, from, to)).toBe(expected);
  });
});
