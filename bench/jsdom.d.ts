// The benchmarks' use of jsdom, which ships without type declarations: a window to render in.
declare module "jsdom" {
  export class JSDOM {
    constructor(html?: string);
    readonly window: Window & typeof globalThis;
  }
}
