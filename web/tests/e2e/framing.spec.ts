// The pages' own security headers in the browser: a page of another origin cannot frame the
// app, so it cannot lay its own page over the app's buttons (those that spend the AI key).
import { expect, servePage, test } from "./feltwise";

test("a page of another origin cannot frame the app", async ({ browser, feltwise }) => {
  await feltwise.start();
  await feltwise.completeOnboarding();
  const other = await servePage(
    `<!doctype html><title>other</title>` +
      `<iframe id="app" src="${feltwise.url}/" onload="window.frameLoaded = true"></iframe>`,
  );
  // A context of its own: the refusal is a policy violation of this page, which the test
  // expects, not one of the app's pages.
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    const messages: string[] = [];
    page.on("console", (message) => messages.push(message.text()));
    const appRequests: string[] = [];
    context.on("request", (request) => {
      const url = new URL(request.url());
      if (url.origin === feltwise.url && url.pathname !== "/") appRequests.push(url.pathname);
    });

    await page.goto(other.url + "/");
    expect(new URL(page.url()).origin).not.toBe(feltwise.url);
    await page.waitForFunction(() => (window as { frameLoaded?: boolean }).frameLoaded === true);
    const frame = page.frames().find((f) => f !== page.mainFrame());
    expect(frame).toBeDefined();
    // The frame holds no page of the app: none of its scripts ran, none of its requests went.
    expect(frame!.url().startsWith(feltwise.url)).toBe(false);
    await expect(frame!.locator("#app")).toHaveCount(0);
    expect(appRequests).toEqual([]);
    await expect.poll(() => messages.some((m) => m.includes("frame-ancestors"))).toBe(true);
  } finally {
    await context.close();
    await other.stop();
  }
});
