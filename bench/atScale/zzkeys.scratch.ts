import { seedJournal } from "../../ui/driver/largeJournals";
import { inPage, startNimbrel, waitUntil } from "../../ui/driver/nimbrel";
const lines = Array.from({ length: Number(process.env.LINES) }, (_, n) => `Line ${n} with [a link](https://example.com/page), *some emphasis* and ==a highlight==.`).join("\n");
const body = `# A long day\n\n${lines}\n\nAfter.\n`;
const journal = await seedJournal("look-keys", [{ id: "keys-1", created: "2024-03-14T10:00:00.000Z", body }]);
const session = await startNimbrel({ settings: { rootPath: journal } });
const count = (selector: string) => inPage<number>(session, `async (load, selector) => document.querySelectorAll(selector).length`, selector);
const keys = async (...k: string[]) => (await session.driver.switchTo().activeElement()).sendKeys(...k);
const focus = () => inPage<string>(session, `async () => document.activeElement?.tagName + " " + (document.activeElement?.className ?? "")`);
await waitUntil(async () => (await count(".app__main > *")) > 0 || undefined, "open");
await keys("\uE009", "2", "\uE000");
await waitUntil(async () => (await count("article.entry-card")) > 0 || undefined, "timeline");
await inPage(session, `async () => document.querySelector("article.entry-card").focus()`);
console.log("focus on timeline", await focus());
await keys("\uE007");
await waitUntil(async () => (await count(".entry-view__content > *")) > 0 || undefined, "entry");
await new Promise((r) => setTimeout(r, 500));
console.log("focus at open", await focus());
const top = () => inPage<number>(session, `async () => document.querySelector(".entry-view__body").scrollTop`);
for (let i = 0; i < 2; i++) { await keys("\uE00F"); await new Promise((r) => setTimeout(r, 300)); console.log("after PageDown", await top()); }
for (let i = 0; i < 2; i++) { await keys("\uE015"); await new Promise((r) => setTimeout(r, 300)); console.log("after Down", await top()); }
await keys(" "); await new Promise((r) => setTimeout(r, 300)); console.log("after Space", await top());
await session.stop();
process.exit(0);
