// The Players page and the player detail dialog against the real server: the dialog shows the
// player endpoints' figures section by section, leaves out the sections a player gives no data
// for, the table filters by name and loads other minimum hand counts, and a list of thousands
// of opponents draws only the rows in view as it scrolls.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator, Page } from "@playwright/test";
import { countText, fixed } from "../../src/lib/format";
import { kRowHeight } from "../../src/lib/rowWindow";
import {
  expect,
  FakeProvider,
  generateHands,
  importFolder,
  shoot,
  test,
  type FeltwiseServer,
} from "./feltwise";

const f1 = (value: number) => fixed(value, 1);
const kUsd = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD" });
const kDash = "–";

async function start(
  page: Page,
  feltwise: FeltwiseServer,
  env: Record<string, string> = {},
): Promise<void> {
  await feltwise.start(env);
  await feltwise.completeOnboarding();
  const summary = await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await expect(page.getByTestId("header-who")).toHaveText(
    `${summary.player} · ${summary.hands} hands`,
  );
}

// The three answers the dialog reads for `player`.
async function playerAnswers(feltwise: FeltwiseServer, player: string) {
  const base = `/api/player/${encodeURIComponent(player)}`;
  const [detail, showdowns, vs] = await Promise.all([
    feltwise.api(`${base}/detail`),
    feltwise.api(`${base}/showdowns`),
    feltwise.api(`${base}/vs-hero`),
  ]);
  return { detail, showdowns, vs };
}

type Answers = Awaited<ReturnType<typeof playerAnswers>>;

// The busiest opponent of at least 15 hands whose answers meet `wanted`, with those answers.
async function findOpponent(
  feltwise: FeltwiseServer,
  wanted: (answers: Answers) => boolean,
): Promise<{ player: string } & Answers> {
  const opponents: any[] = await feltwise.api("/api/opponents?min_hands=15");
  for (const o of opponents) {
    const answers = await playerAnswers(feltwise, o.player);
    if (wanted(answers)) return { player: o.player, ...answers };
  }
  throw new Error("no opponent of the generated hands fits");
}

// Opens the Players tab, filters the table down to `player` and opens his dialog.
async function openPlayer(page: Page, player: string): Promise<Locator> {
  await page.getByRole("tab", { name: "Players" }).click();
  await page.getByRole("searchbox", { name: "Filter by name" }).fill(player);
  await page.locator("table.opponents tbody tr.row-link", { hasText: player }).first().click();
  const dialog = page.getByRole("dialog", { name: player });
  await expect(dialog).toBeVisible();
  return dialog;
}

const tallyText = (t: { pct: number | null; made: number; opp: number }) =>
  t.opp === 0 ? kDash : `${f1(t.pct!)} (${countText(t.made, t.opp)})`;
const vsText = (t: { pct: number | null; n: number; opp: number }) =>
  t.opp === 0 ? kDash : `${f1(t.pct!)}% (${countText(t.n, t.opp)})`;

test("the detail dialog shows the player's figures as the server sends them", async ({
  page,
  feltwise,
}) => {
  feltwise.importHands(1, 1500);
  await start(page, feltwise);
  // The busiest opponent who showed down and shared pots with the hero.
  const { player, detail, showdowns, vs } = await findOpponent(
    feltwise,
    (a) => a.showdowns.n_revealed > 1 && a.vs.pots_contested > 0,
  );
  const o = detail.overall;
  const dialog = await openPlayer(page, player);
  await expect(dialog.getByText(`${o.hands} hands`, { exact: true })).toBeVisible();

  // Overview: each percentage with its sample below it.
  const cell = (label: string) => dialog.getByTestId(`pd-${label}`);
  const cells: Array<[string, number, number, number]> = [
    ["VPIP", o.vpip, o.vpip_n, o.hands],
    ["PFR", o.pfr, o.pfr_n, o.hands],
    ["3B", o.three_bet, o.three_bet_n, o.three_bet_opp],
    ["CB", o.cbet, o.cbet_n, o.cbet_opp],
    ["FCB", o.fold_to_cbet, o.fold_cbet_n, o.fold_cbet_opp],
    ["WTSD", o.wtsd, o.showdown_n, o.saw_flop_n],
    ["W$SD", o.wsd, o.won_showdown_n, o.showdown_n],
    ["WWSF", o.wwsf, o.wwsf_n, o.saw_flop_n],
  ];
  for (const [label, value, made, opp] of cells) {
    if (opp === 0) {
      await expect(cell(label).locator(".card-value")).toHaveText(kDash);
    } else {
      await expect(cell(label).locator(".card-value")).toHaveText(`${f1(value)}%`);
      await expect(cell(label).locator(".card-sub")).toHaveText(countText(made, opp));
    }
  }
  await expect(cell("AF").locator(".card-value")).toHaveText(fixed(o.af, 2));
  const f3bNote = o.fold_to_3bet_opp < 10 ? ` (${o.fold_to_3bet_opp})` : "";
  await expect(cell("F3B").locator(".card-value")).toHaveText(
    o.fold_to_3bet_opp === 0 ? kDash + f3bNote : `${f1(o.fold_to_3bet)}%${f3bNote}`,
  );
  for (const [label, key] of [
    ["Cold Call", "cold_call"],
    ["Call 2B", "call_2bet"],
    ["Sqz", "squeeze"],
    ["Cold 4B", "cold_4bet"],
  ] as const) {
    const opp = o[`${key}_opp`];
    if (opp > 0) {
      await expect(cell(label).locator(".card-value")).toHaveText(`${f1(o[key])}% (${opp})`);
    } else {
      await expect(cell(label)).toHaveCount(0);
    }
  }

  // Shown-down hands: the title, one bar segment per tier shown, one chip per label.
  const title = `Shown-down hands (${showdowns.n_revealed} revealed · ${f1(showdowns.loose_showdown_pct)}% speculative/junk)`;
  await expect(dialog.getByRole("heading", { name: title })).toBeVisible();
  const tiers = Object.entries(showdowns.tiers as Record<string, number>).filter(([, n]) => n > 0);
  await expect(dialog.locator(".sd-segment")).toHaveText(tiers.map(([t, n]) => `${t} ${n}`));
  const labels = new Map<string, any[]>();
  for (const hand of showdowns.recent.slice(0, 50))
    labels.set(hand.label, [...(labels.get(hand.label) ?? []), hand]);
  const chips = dialog.locator(".sd-chip");
  await expect(chips).toHaveCount(Math.min(20, labels.size));
  const [topLabel, topHands] = [...labels.entries()].sort((a, b) => b[1].length - a[1].length)[0]!;
  const newest = topHands[0];
  await expect(chips.first()).toHaveAttribute(
    "title",
    `${topLabel} (${newest.tier}) — shown ${topHands.length}× · ` +
      `${newest.won ? "won" : "lost"} most recent · ${newest.date.split(" ")[0]}`,
  );

  // Vs you.
  await expect(
    dialog.getByRole("heading", { name: `Vs you · ${vs.hands_together} hands together` }),
  ).toBeVisible();
  const net = kUsd.format(vs.hero_net_cents / 100);
  await expect(dialog.getByTestId("vs-Your net vs them")).toContainText(net);
  await expect(dialog.getByTestId("vs-3-bets your opens")).toContainText(
    vsText(vs.threebets_your_opens),
  );
  await expect(dialog.getByTestId("vs-Folds to your 3-bet")).toContainText(
    vsText(vs.folds_to_your_3bet),
  );
  await expect(dialog.getByTestId("vs-Folds to your c-bet")).toContainText(
    vsText(vs.folds_to_your_cbet),
  );

  // The revealed range: one filled cell per label shown.
  await expect(dialog.locator(".range-cell.shown")).toHaveCount(Object.keys(showdowns.grid).length);

  // By position, by street, steals and postflop lines.
  const positions = dialog.getByRole("table", { name: "By position" }).locator("tbody tr");
  await expect(positions).toHaveText(
    detail.by_position.map((r: any) =>
      [r.position, r.hands, f1(r.vpip), f1(r.pfr), r.three_bet_opp ? f1(r.three_bet) : kDash].join(
        "",
      ),
    ),
  );
  const flop = detail.by_street.flop;
  await expect(
    dialog.getByRole("table", { name: "By street" }).locator("tbody tr").nth(1),
  ).toHaveText(
    [
      "Flop",
      flop.agg_factor_inf ? "∞" : fixed(flop.agg_factor, 2),
      f1(flop.agg_frequency),
      flop.bets,
      flop.raises,
      flop.calls,
      flop.checks,
      flop.folds,
    ].join(""),
  );
  for (const [label, key] of [
    ["Attempt Steal", "attempt_to_steal"],
    ["Fold Blind v Steal", "fold_blind_to_steal"],
    ["3Bet v Steal", "three_bet_steal"],
    ["Call Steal", "call_steal"],
  ]) {
    await expect(dialog.getByTestId(`steal-${label}`)).toContainText(tallyText(detail.steals[key]));
  }
  const lines = dialog.getByRole("table", { name: "Postflop lines" }).locator("tbody tr");
  await expect(lines.first()).toHaveText(
    [
      "Flop",
      ...["cbet", "fold_to_cbet", "call_cbet", "raise_cbet", "check_raise", "donk"].map((k) =>
        tallyText(flop.lines[k]),
      ),
    ].join(""),
  );
  await shoot(page, "player-detail");

  // No AI key on this server: the read is empty and the notice names the key to set.
  await dialog.getByRole("button", { name: "Analyze player (uses 1 question)" }).click();
  const read = await feltwise.api(`/api/player/${encodeURIComponent(player)}/summary`);
  expect(read.summary).toBe("");
  await expect(dialog.getByRole("status")).toHaveText(read.reason);
  await expect(dialog.getByRole("status")).toContainText("_API_KEY");
  await dialog.getByRole("button", { name: "Close" }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0);
});

test("a player without showdowns or shared pots gets none of those sections", async ({
  page,
  feltwise,
}) => {
  feltwise.importHands(1, 1500);
  await start(page, feltwise);
  const { player: quiet } = await findOpponent(
    feltwise,
    (a) => a.showdowns.n_revealed === 0 && a.vs.pots_contested === 0,
  );
  const dialog = await openPlayer(page, quiet);
  await expect(dialog.getByRole("heading", { name: "By street" })).toBeVisible();
  await expect(dialog.getByRole("heading", { name: "Overview" })).toBeVisible();
  // Every answer has arrived (the detail drew the page; the other two were asked at once)
  // and none of their sections is there.
  await expect
    .poll(() =>
      page.evaluate(
        () =>
          performance
            .getEntriesByType("resource")
            .filter((e) => /\/(showdowns|vs-hero)$/.test(new URL(e.name).pathname)).length,
      ),
    )
    .toBe(2);
  await expect(dialog.getByRole("heading", { name: /^Shown-down hands/ })).toHaveCount(0);
  await expect(dialog.getByRole("heading", { name: /^Vs you/ })).toHaveCount(0);
  await expect(dialog.getByRole("heading", { name: "Revealed range" })).toHaveCount(0);
  await shoot(page, "player-detail-quiet");
});

test("the table filters by name and loads other minimum hand counts", async ({
  page,
  feltwise,
}) => {
  feltwise.importHands(1, 1500);
  await start(page, feltwise);
  const fifteen: any[] = await feltwise.api("/api/opponents?min_hands=15");
  const one: any[] = await feltwise.api("/api/opponents?min_hands=1");
  expect(one.length).toBeGreaterThan(fifteen.length);
  const asked: string[] = [];
  page.on("request", (r) => {
    const url = new URL(r.url());
    if (url.pathname === "/api/opponents") asked.push(url.search);
  });
  await page.getByRole("tab", { name: "Players" }).click();
  const heading = (n: number) => page.getByRole("heading", { name: `Opponents (${n})` });
  await expect(heading(fifteen.length)).toBeVisible();
  const minHands = page.getByRole("combobox", { name: "Min hands" });
  await expect(minHands).toHaveValue("15");
  expect(asked).toEqual([]); // the frame's list is the page's first

  // Part of a name, in other case: the matching rows only.
  const part = fifteen[0].player.slice(1, 4);
  const matching = (list: any[]) =>
    list.filter((o) => o.player.toLowerCase().includes(part.toLowerCase()));
  await page.getByRole("searchbox", { name: "Filter by name" }).fill(part.toUpperCase());
  await expect(heading(matching(fifteen).length)).toBeVisible();
  await expect(page.locator("table.opponents tbody tr.row-link td:first-child")).toHaveText(
    matching(fifteen).map((o) => o.player),
  );

  // One hand at least: the page loads that list itself; the filter still applies.
  await minHands.selectOption("1");
  await expect(heading(matching(one).length)).toBeVisible();
  expect(asked).toEqual(["?min_hands=1"]);
  await page.getByRole("searchbox", { name: "Filter by name" }).fill("");
  await expect(heading(one.length)).toBeVisible();
  await expect(page.locator("table.opponents tbody tr.row-link td:nth-child(2)").last()).toHaveText(
    String(one.at(-1).hands),
  );
  await shoot(page, "players");
});

// Rewrites the hand histories in `folder` so that the opponents of each hand play under names
// of that hand alone ("name_17"): a few hundred hands give thousands of opponents.
function renameOpponentsPerHand(folder: string): void {
  let handNo = 0;
  for (const file of readdirSync(folder)) {
    const path = join(folder, file);
    const hands = readFileSync(path, "utf8").split(/(?=PokerStars Hand #)/);
    const renamed = hands.map((hand) => {
      const names = [...hand.matchAll(/^Seat \d+: (.+?) \(\$[\d.]+ in chips\)/gm)]
        .map((m) => m[1]!)
        .filter((name) => name !== "Hero")
        .sort((a, b) => b.length - a.length);
      const suffix = `_${handNo++}`;
      let text = hand;
      for (const name of names) {
        const escaped = name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
        const at = new RegExp(
          `(^|Seat \\d+: |Dealt to |returned to )${escaped}(?=[: (\\[]|$)`,
          "gm",
        );
        text = text.replace(at, `$1${name}${suffix}`);
      }
      return text;
    });
    writeFileSync(path, renamed.join(""));
  }
}

test("a list of thousands of opponents draws only the rows in view as it scrolls", async ({
  page,
  feltwise,
}) => {
  const folder = mkdtempSync(join(tmpdir(), "feltwise-many-"));
  try {
    generateHands(folder, 7, 1200);
    renameOpponentsPerHand(folder);
    importFolder(feltwise, folder);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  await start(page, feltwise);
  const all: any[] = await feltwise.api("/api/opponents?min_hands=1");
  expect(all.length).toBeGreaterThan(5000);
  await page.getByRole("tab", { name: "Players" }).click();
  await page.getByRole("combobox", { name: "Min hands" }).selectOption("1");
  await expect(page.getByRole("heading", { name: `Opponents (${all.length})` })).toBeVisible();

  const box = page.locator(".players-scroll");
  const rows = page.locator("table.opponents tbody tr.row-link");
  const nameAt = (index: number) =>
    page.locator(`table.opponents tbody tr[aria-rowindex="${index + 2}"] td:first-child`);
  // Only a screenful and a margin are drawn; the box scrolls over the whole list's height.
  await expect(nameAt(0)).toHaveText(all[0].player);
  expect(await rows.count()).toBeLessThan(80);
  const row = await rows.first().boundingBox();
  expect(row!.height).toBeCloseTo(kRowHeight, 0);
  const scrollHeight = await box.evaluate((e) => e.scrollHeight);
  expect(scrollHeight).toBeGreaterThan(all.length * kRowHeight);

  // The middle, then the end: the rows there are drawn with the list's players in order.
  for (const index of [Math.floor(all.length / 2), all.length - 1]) {
    await box.evaluate((e, top) => e.scrollTo(0, top), index * kRowHeight);
    await expect(nameAt(index)).toHaveText(all[index].player);
    await expect(nameAt(index)).toBeInViewport();
    expect(await rows.count()).toBeLessThan(80);
  }
  await expect(nameAt(0)).toHaveCount(0);
  await shoot(page, "players-scrolled");
});

test("the AI read shows the read the service wrote", async ({ page, feltwise }) => {
  const provider = await FakeProvider.start();
  try {
    provider.reply = "Tight and passive: value-bet him thin, fold to his raises.";
    feltwise.importHands(1, 600);
    await start(page, feltwise, provider.env());
    const [busiest] = await feltwise.api("/api/opponents?min_hands=15");
    const dialog = await openPlayer(page, busiest.player);
    const ask = dialog.getByRole("button", { name: "Analyze player (uses 1 question)" });
    await ask.click();
    await expect(dialog.getByText(provider.reply, { exact: true })).toBeVisible();
    await expect(ask).toBeEnabled();
    await expect(dialog.getByRole("status")).toHaveCount(0);
    expect(provider.requests.length).toBe(1);
    await shoot(page, "player-detail-read");
  } finally {
    await provider.stop();
  }
});
