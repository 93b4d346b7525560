import { describe, expect, it } from "vitest";
import { dropQuotedLines } from "./sentences";

describe("dropQuotedLines", () => {
  // As the lines were first dropped: split, filtered and joined again.
  const reference = (body: string) => body.split("\n").filter((line) => !/^\s*>/.test(line)).join("\n");
  it.each([
    ["no quote", "a\nb > c\n"],
    ["a quote between lines", "a\n> q\nb"],
    ["quotes that end the body", "a\n> q\n>r"],
    ["quotes that start it", "> q\n > r\nb"],
    ["a body of quotes", ">\n> q"],
    ["quotes apart, the last one ending the body", "> a\nb > c\n> d"],
    ["white space before the mark", "\u00a0\t> x\r\ny\r\n> z\r"],
    ["blank lines around", "\n\n>\n\n"],
  ])("%s", (_name, body) => {
    expect(dropQuotedLines(body)).toBe(reference(body));
  });
});
