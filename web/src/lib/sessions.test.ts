import { describe, expect, it } from "vitest";
import {
  handRow,
  missingNoteReason,
  partsText,
  reviewButton,
  reviewText,
  sessionRow,
  studyItem,
  tiltReport,
  type SessionHand,
  type SessionSummary,
  type StudyItem,
} from "./sessions";

const session = (over: Partial<SessionSummary>): SessionSummary => ({
  index: 1,
  started: "2025/06/11 21:51:15 ET",
  ended: "2025/06/12 0:20:12 ET",
  hands: 444,
  net_cents: 439,
  bb_per_100: 20.8,
  ...over,
});

describe("sessionRow", () => {
  it.each([
    [
      "a winning session, collapsed",
      session({}),
      false,
      null,
      [
        "▶",
        "#1",
        "2025/06/11 21:51:15",
        "444 hands",
        "$4.39",
        "positive",
        "+20.8 bb/100",
        "positive",
      ],
    ],
    [
      "a losing session, expanded, with a time in two zones",
      session({
        index: 3,
        started: "2025/06/11 21:23:28 CET [2025/06/11 15:23:28 ET]",
        net_cents: -390,
        bb_per_100: -8.2,
      }),
      true,
      null,
      [
        "▼",
        "#3",
        "2025/06/11 21:23:28",
        "444 hands",
        "-$3.90",
        "negative",
        "-8.2 bb/100",
        "negative",
      ],
    ],
    [
      "a break-even session: no plus",
      session({ net_cents: 0, bb_per_100: 0 }),
      false,
      null,
      ["▶", "#1", "2025/06/11 21:51:15", "444 hands", "$0.00", "zero", "0.0 bb/100", "zero"],
    ],
    [
      "a single net in the hero's one currency",
      session({ net_cents: -466 }),
      false,
      "EUR",
      [
        "▶",
        "#1",
        "2025/06/11 21:51:15",
        "444 hands",
        "-€4.66",
        "negative",
        "+20.8 bb/100",
        "positive",
      ],
    ],
    [
      "the session's own currency wins over the hero's",
      session({ currency: "GBP" }),
      false,
      "EUR",
      [
        "▶",
        "#1",
        "2025/06/11 21:51:15",
        "444 hands",
        "£4.39",
        "positive",
        "+20.8 bb/100",
        "positive",
      ],
    ],
  ])("%s", (_name, input, expanded, currency, want) => {
    const row = sessionRow(input, expanded, currency);
    const [net] = row.net;
    expect(row.net).toHaveLength(1);
    expect([
      row.arrow,
      row.index,
      row.start,
      row.hands,
      net!.text,
      net!.sign,
      row.bb100.text,
      row.bb100.sign,
    ]).toEqual(want);
  });

  it("a session in several currencies shows each currency's net", () => {
    const mixed = session({
      net_cents: undefined,
      net_cents_by_currency: { USD: 6524, EUR: -466 },
    });
    const row = sessionRow(mixed, false, "USD");
    expect(row.net).toEqual([
      { text: "$65.24", sign: "positive" },
      { text: "-€4.66", sign: "negative" },
    ]);
    expect(partsText(row.net)).toBe("$65.24 · -€4.66");
  });
});

describe("session review", () => {
  it.each([
    [false, false, "review"],
    [true, false, "…"],
    [true, true, "…"],
    [false, true, "↻"],
  ])("button while loading %s with a review shown %s: %s", (loading, shown, want) => {
    expect(reviewButton(loading, shown)).toBe(want);
  });

  const reason = "No AI debrief of this session: no ZAI_API_KEY is set for the model glm-5.2.";
  it.each([
    ["a review", { review: "Solid session." }, false, "Solid session."],
    ["an empty review names the missing key", { review: "", reason }, false, reason],
    ["an empty review without a reason", { review: "  " }, false, "No review available."],
    ["a failed call", null, true, "Review unavailable."],
  ])("%s", (_name, answer, failed, want) => {
    expect(reviewText(answer, failed)).toBe(want);
  });
});

describe("handRow", () => {
  const hand = (over: Partial<SessionHand>): SessionHand => ({
    hand_id: "253485892111",
    datetime_et: "2025/06/12 6:22:51 ET",
    table: "Zaniah IX",
    position: "SB",
    num_players: 6,
    net_cents: 1250,
    net_bb: 12.5,
    went_to_showdown: true,
    ...over,
  });
  it.each([
    ["a won showdown", hand({}), ["6:22", "$12.50", "positive", "+12.5", "positive", "✓"]],
    [
      "a lost blind in euros, two zones",
      hand({
        datetime_et: "2025/06/11 21:23:28 CET [2025/06/11 15:23:28 ET]",
        net_cents: -5,
        net_bb: -0.5,
        went_to_showdown: false,
        currency: "EUR",
      }),
      ["21:23", "-€0.05", "negative", "-0.5", "negative", ""],
    ],
    [
      "a walk-away fold",
      hand({ net_cents: 0, net_bb: 0, went_to_showdown: false }),
      ["6:22", "$0.00", "zero", "0.0", "zero", ""],
    ],
  ])("%s", (_name, input, want) => {
    const row = handRow(input);
    expect([
      row.time,
      row.result.text,
      row.result.sign,
      row.bb.text,
      row.bb.sign,
      row.showdown,
    ]).toEqual(want);
  });
});

describe("studyItem", () => {
  const item = (over: Partial<StudyItem>): StudyItem => ({
    hand_id: "1",
    reasons: ["big pot (203bb)", "won 101bb", "hero all-in"],
    pot_bb: 203.3,
    net_bb: 101.5,
    board: ["Qs", "9c", "8d", "Qc", "As"],
    note: "",
    ...over,
  });
  it.each([
    [
      "without a note: the reasons",
      item({}),
      {
        board: "Qs 9c 8d Qc As",
        pot: "203.3bb pot",
        net: { text: "+101.5bb", sign: "positive" },
        detail: "big pot (203bb) · won 101bb · hero all-in",
      },
    ],
    [
      "with a note, lost preflop",
      item({ board: [], net_bb: -90.8, pot_bb: 185, note: "Fold the flop." }),
      {
        board: "(preflop)",
        pot: "185.0bb pot",
        net: { text: "-90.8bb", sign: "negative" },
        detail: "🧠 Fold the flop.",
      },
    ],
  ])("%s", (_name, input, want) => {
    expect(studyItem(input)).toEqual(want);
  });

  it.each([
    [
      "the first reason of an entry without a note",
      [
        { note: "ok", note_reason: "x" },
        { note: "", note_reason: "no key" },
      ],
      "no key",
    ],
    ["every entry has its note", [{ note: "ok", note_reason: "" }], null],
    ["no reason given", [{ note: "" }], null],
    ["nothing listed", [], null],
  ])("missingNoteReason: %s", (_name, entries, want) => {
    expect(missingNoteReason(entries)).toBe(want);
  });
});

describe("tiltReport", () => {
  it.each([
    ["late_session", "😴 Late in sessions (fatigue)", "", null],
    [
      "post_loss",
      "💢 After a big loss (tilt)",
      "Tighten up after a cooler.",
      "🧠 Tighten up after a cooler.",
    ],
    ["any_other", "💢 After a big loss (tilt)", undefined, null],
  ])("lens %s", (lens, text, note, shownNote) => {
    const view = tiltReport({
      lens,
      baseline_hands: 1058,
      shifted_hands: 142,
      note,
      drifts: [
        { stat: "CBET FLOP", baseline: 77.4, shifted: 60, delta: -17.4, looser: false },
        { stat: "FOLD TO CBET", baseline: 0, shifted: 50, delta: 50, looser: true },
      ],
    });
    expect(view).toEqual({
      lens: text,
      sample: "· 1058 vs 142 hands",
      note: shownNote,
      drifts: [
        { change: "CBET FLOP 77.4→60.0", delta: "-17.4", looser: false },
        { change: "FOLD TO CBET 0.0→50.0", delta: "+50.0", looser: true },
      ],
    });
  });
});
