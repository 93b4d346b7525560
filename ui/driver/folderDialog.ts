// Chooses a journal folder in the desktop's own folder dialog, as a first-time user does: the
// setup screen's button, then, in the dialog, the Home place and the one folder shown there (the
// session's home holds only hidden folders besides it), then Select.
import { By } from "selenium-webdriver";
import { delay, waitUntil, xdotool, type NimbrelSession } from "./nimbrel";

const DIALOG_NAME = "^Choose a Folder$";

async function dialogWindow(session: NimbrelSession): Promise<string> {
  return (await xdotool(session, "search", "--onlyvisible", "--name", DIALOG_NAME).catch(() => "")).split("\n")[0];
}

/** Picks the only visible folder of the session's home (make it before calling). */
export async function chooseHomeFolder(session: NimbrelSession): Promise<void> {
  const button = await waitUntil(
    async () => (await session.driver.findElements(By.css(".folder-setup:not([data-static-screen]) .folder-setup__button")))[0],
    "the folder screen",
    20_000,
  );
  await button.click();
  const dialog = await waitUntil(async () => (await dialogWindow(session)) || undefined, "the folder dialog");
  await xdotool(session, "windowactivate", "--sync", dialog);
  await xdotool(session, "mousemove", "--window", dialog, "57", "59", "click", "1"); // Home
  await delay(700);
  await xdotool(session, "mousemove", "--window", dialog, "306", "81", "click", "1"); // the folder
  await delay(300);
  await xdotool(session, "mousemove", "--window", dialog, "1046", "751", "click", "1"); // Select
  await waitUntil(async () => (await dialogWindow(session)) === "" || undefined, "the folder dialog to close");
}
