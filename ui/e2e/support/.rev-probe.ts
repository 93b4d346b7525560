import { startNimbrel, inPage, delay, openPage } from "./nimbrel";
const s = await startNimbrel({});
await inPage(s, `async () => { window.__p = fetch("ipc://localhost/" + encodeURIComponent("plugin:dialog|open"), {method:"POST", headers:{"Content-Type":"application/json"}, body: JSON.stringify({options:{directory:true}})}).then(r=>r.status, e => console.error("rejected", String(e))); }`);
await delay(800);
console.log("NAVIGATING");
await openPage(s, "e2e/harness.html");
await delay(1500);
console.log("STOPPING");
await s.stop();
