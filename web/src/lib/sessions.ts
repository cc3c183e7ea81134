// The Sessions tab's texts from GET /api/sessions, /api/sessions/<index>/hands and
// /api/sessions/<index>/review, /api/study and /api/tilt: a session row, a hand row, the review
// button and text, a study item and a tilt report. Pure.

import { kPartSeparator } from "./dashboard";
import { fixed, money, signClass, signed, type SignClass } from "./format";
import { amountsOf, type StatsMoney } from "./statsMoney";

// One entry of GET /api/sessions; its money is one net in `net_cents`, or, when its hands are
// in several currencies, one per currency in `net_cents_by_currency`.
export interface SessionSummary extends StatsMoney {
  index: number;
  started: string;
  ended: string;
  hands: number;
  bb_per_100: number;
}

// One row of GET /api/sessions/<index>/hands.
export interface SessionHand {
  hand_id: string;
  datetime_et: string;
  table: string;
  position: string;
  num_players: number;
  net_cents: number;
  net_bb: number;
  went_to_showdown: boolean;
  currency?: string;
}

// GET /api/sessions/<index>/review; `reason` says why `review` is empty when the server knows.
export interface SessionReview {
  review?: string;
  reason?: string;
}

export interface MoneyPart {
  text: string;
  sign: SignClass;
}

export interface SessionRowView {
  arrow: string;
  index: string;
  start: string;
  hands: string;
  net: MoneyPart[]; // one part per currency
  bb100: MoneyPart;
}

// The first two blank-separated parts of a time text: "2025/06/11 21:23:28 CET […]" →
// "2025/06/11 21:23:28".
export function sessionStart(started: string): string {
  return started.trim().split(/\s+/).slice(0, 2).join(" ");
}

// A session's net, one part per currency; a single net is in `currency` (the hero's one
// currency when the session answer names none).
export function sessionNet(session: SessionSummary, currency?: string | null): MoneyPart[] {
  const stats = session.currency || !currency ? session : { ...session, currency };
  return amountsOf(stats, "net_cents").map((amount) => ({
    text: money(amount.cents, amount.currency),
    sign: signClass(amount.cents),
  }));
}

// What a session row shows: "▶" or "▼", "#<index>", the start, "<hands> hands", the net and
// "<bb/100> bb/100" with "+" when positive.
export function sessionRow(
  session: SessionSummary,
  expanded: boolean,
  currency?: string | null,
): SessionRowView {
  return {
    arrow: expanded ? "▼" : "▶",
    index: `#${session.index}`,
    start: sessionStart(session.started),
    hands: `${session.hands} hands`,
    net: sessionNet(session, currency),
    bb100: { text: `${signed(session.bb_per_100, 1)} bb/100`, sign: signClass(session.bb_per_100) },
  };
}

// The net parts as one text ("$65.24 · -€4.66").
export function partsText(parts: readonly MoneyPart[]): string {
  return parts.map((part) => part.text).join(kPartSeparator);
}

// The review button: "…" while the review loads, "↻" once one is shown, else "review".
export function reviewButton(loading: boolean, shown: boolean): string {
  if (loading) return "…";
  return shown ? "↻" : "review";
}

// The text under a reviewed session: the review, the server's reason when it has none (a
// missing key), "No review available." otherwise, "Review unavailable." when the call failed.
export function reviewText(answer: SessionReview | null, failed: boolean): string {
  if (failed || answer === null) return "Review unavailable.";
  const review = answer.review?.trim() ?? "";
  if (review !== "") return review;
  const reason = answer.reason?.trim() ?? "";
  return reason !== "" ? reason : "No review available.";
}

export interface HandRowView {
  time: string;
  result: MoneyPart;
  bb: MoneyPart;
  showdown: string;
}

// The hours and minutes of a hand's time text ("2025/06/12 6:22:51 ET" → "6:22").
export function handTime(datetimeEt: string): string {
  const clock = datetimeEt.trim().split(/\s+/)[1] ?? "";
  return clock.split(":").slice(0, 2).join(":");
}

// A hand row's Time, Result (in the hand's currency), bb ("+" when positive) and SD ("✓" at a
// showdown).
export function handRow(hand: SessionHand): HandRowView {
  return {
    time: handTime(hand.datetime_et),
    result: { text: money(hand.net_cents, hand.currency), sign: signClass(hand.net_cents) },
    bb: { text: signed(hand.net_bb, 1), sign: signClass(hand.net_bb) },
    showdown: hand.went_to_showdown ? "✓" : "",
  };
}

// One entry of GET /api/study `items`.
export interface StudyItem {
  hand_id: string;
  reasons: string[];
  pot_bb: number;
  net_bb: number;
  board: string[];
  note?: string;
  note_reason?: string;
}

export interface StudyQueue {
  count: number;
  items: StudyItem[];
}

export interface StudyItemView {
  board: string;
  pot: string;
  net: MoneyPart;
  detail: string;
}

// A study item: the board ("(preflop)" without one), "<pot>bb pot", the net "+<n>bb" or
// "<n>bb", and "🧠 <note>" when it has a note, else its reasons joined by " · ".
export function studyItem(item: StudyItem): StudyItemView {
  const note = item.note?.trim() ?? "";
  return {
    board: item.board.length > 0 ? item.board.join(" ") : "(preflop)",
    pot: `${fixed(item.pot_bb, 1)}bb pot`,
    net: { text: `${signed(item.net_bb, 1)}bb`, sign: signClass(item.net_bb) },
    detail: note !== "" ? `🧠 ${note}` : item.reasons.join(" · "),
  };
}

// Why notes are missing, once for a list: the first `note_reason` of an entry without a note
// (e.g. the missing key), or null when every entry has its note or no reason is given.
export function missingNoteReason(
  entries: readonly { note?: string; note_reason?: string }[],
): string | null {
  for (const entry of entries) {
    const reason = entry.note_reason?.trim() ?? "";
    if ((entry.note?.trim() ?? "") === "" && reason !== "") return reason;
  }
  return null;
}

// One drift of a tilt report.
export interface TiltDrift {
  stat: string;
  baseline: number;
  shifted: number;
  delta: number;
  looser: boolean;
}

// One entry of GET /api/tilt `reports`.
export interface TiltReport {
  lens: string;
  baseline_hands: number;
  shifted_hands: number;
  note?: string;
  note_reason?: string;
  drifts: TiltDrift[];
}

export interface TiltAnswer {
  count: number;
  reports: TiltReport[];
}

export interface TiltReportView {
  lens: string;
  sample: string;
  note: string | null;
  drifts: { change: string; delta: string; looser: boolean }[];
}

// The lens text: fatigue for "late_session", tilt after a big loss for any other lens.
export function tiltLens(lens: string): string {
  return lens === "late_session" ? "😴 Late in sessions (fatigue)" : "💢 After a big loss (tilt)";
}

// A tilt report: its lens with "· <baseline> vs <shifted> hands", "🧠 <note>" when it has one,
// and per drift "<stat> <baseline>→<shifted>" and the delta with "+" when positive.
export function tiltReport(report: TiltReport): TiltReportView {
  const note = report.note?.trim() ?? "";
  return {
    lens: tiltLens(report.lens),
    sample: `· ${report.baseline_hands} vs ${report.shifted_hands} hands`,
    note: note !== "" ? `🧠 ${note}` : null,
    drifts: report.drifts.map((drift) => ({
      change: `${drift.stat} ${fixed(drift.baseline, 1)}→${fixed(drift.shifted, 1)}`,
      delta: signed(drift.delta, 1),
      looser: drift.looser,
    })),
  };
}
