// The Coach tab's rules: the shapes of the coaching answers it reads, grade colours, the
// variance icon, the order of the stat breakdown, the time texts of hands and sessions, the
// chat's suggestions, hand-number links, and the chat as kept in local storage and sent as
// history. Pure; colours are names of the theme's custom properties.
import { compact, fixed } from "./format";

// GET /api/leak-of-the-week.
export interface LeakHand {
  hand_id: string;
  net_cents: number;
  description: string;
  datetime_et: string;
}

export interface LeakOfTheWeek {
  found: boolean;
  note: string;
  stat: string;
  current_value: number;
  direction: string;
  band_low: number;
  band_high: number;
  severity: number;
  target: string;
  hands: LeakHand[];
  hands_analyzed: number;
}

// GET /api/review/latest. `reason` says why `review` is empty when the server knows (no AI key).
export interface LatestReview {
  available: boolean;
  pending: boolean;
  index?: number;
  hands?: number;
  net_cents?: number;
  currency?: string;
  bb_per_100?: number;
  started?: string;
  ended?: string;
  review?: string;
  reason?: string;
}

export interface StatGrade {
  stat: string;
  value: number;
  low: number;
  high: number;
  grade: string;
  penalty: number;
}

export interface KeyHand {
  hand_id: string;
  net_cents: number;
  description: string;
}

// GET /api/sessions/latest/report-card.
export interface ReportCard {
  graded: boolean;
  grade: string;
  skill_score: number;
  variance_label: string;
  variance_note: string;
  summary: string;
  net_cents: number;
  bb_per_100: number;
  hands: number;
  stat_grades: StatGrade[];
  currency?: string; // the session's currency word; its amounts are in it
  biggest_win: KeyHand | null;
  biggest_loss: KeyHand | null;
}

// The colour property of a grade on the page: A… green, B… light green, C… orange, D… red,
// exactly "F" dark red, anything else grey.
export function gradeColour(grade: string): string {
  if (grade === "F") return "--grade-f";
  const letter = grade.charAt(0);
  if (letter === "A" || letter === "B" || letter === "C" || letter === "D") {
    return `--grade-${letter.toLowerCase()}`;
  }
  return "--grade-other";
}

export type Tone = "positive" | "negative" | "muted";

// A skill score as shown: at most 1 decimal (74.4, 80).
export function skillScoreText(score: number): string {
  return compact(score, 1);
}

// The variance icon and its tone: "🎲↓" red for "ran bad", "🎲↑" green for "ran good", "🎲"
// grey otherwise.
export function varianceIcon(label: string): { icon: string; tone: Tone } {
  if (label === "ran bad") return { icon: "🎲↓", tone: "negative" };
  if (label === "ran good") return { icon: "🎲↑", tone: "positive" };
  return { icon: "🎲", tone: "muted" };
}

// The stat breakdown's rows: largest penalty first, equal penalties in the answer's order.
export function byPenalty(grades: readonly StatGrade[]): StatGrade[] {
  return [...grades].sort((a, b) => b.penalty - a.penalty);
}

// A severity (0 to 1) as the whole percentage its bar is filled to (halves to even), within
// 0–100.
export function severityPercent(severity: number): number {
  return Math.min(100, Math.max(0, Number(fixed(severity * 100, 0))));
}

// A time text's date and hours:minutes ("2025/06/11 17:49:03 ET" → "2025/06/11", "17:49"),
// read from the text without " ET"; null when it does not start that way.
function dateAndMinutes(datetime: string): [string, string] | null {
  const match = /^(\d{4}\/\d\d\/\d\d) (\d{1,2}:\d\d)/.exec(datetime.replace(" ET", ""));
  return match ? [match[1]!, match[2]!] : null;
}

// A hand's time as month/day and hours:minutes ("2025/06/11 17:49:03 ET" → "06/11 17:49"),
// else characters 6 to 16 of the text without " ET".
export function handTime(datetime: string): string {
  const parts = dateAndMinutes(datetime);
  return parts ? `${parts[0].slice(5)} ${parts[1]}` : datetime.replace(" ET", "").slice(5, 16);
}

// A session's start or end as date and hours:minutes ("2025/06/11 17:49"), else the first 16
// characters of the text without " ET".
export function sessionTime(datetime: string): string {
  const parts = dateAndMinutes(datetime);
  return parts ? `${parts[0]} ${parts[1]}` : datetime.replace(" ET", "").slice(0, 16);
}

// The questions offered while the chat is empty, tied to the leak of the week when one was
// found.
export function suggestions(leak: LeakOfTheWeek | null): string[] {
  if (leak?.found) {
    return [
      `Why is my ${leak.stat} ${leak.direction} the healthy range?`,
      `How do I fix my ${leak.stat}?`,
      "What are my other leaks?",
      "How is my c-bet strategy?",
    ];
  }
  return [
    "What are my biggest leaks?",
    "Why am I losing from the small blind?",
    "Am I 3-betting enough, and who should I target?",
    "How is my c-bet strategy?",
  ];
}

export type TextPart = { kind: "text"; text: string } | { kind: "hand"; id: string };

// A chat text cut into plain parts and hand links: every run of 9 to 14 digits, optionally
// after "#", is a hand; shorter and longer runs stay text.
export function handLinks(text: string): TextPart[] {
  const parts: TextPart[] = [];
  let plain = "";
  let at = 0;
  for (const match of text.matchAll(/#?(\d+)/g)) {
    const digits = match[1]!;
    if (digits.length < 9 || digits.length > 14) continue;
    plain += text.slice(at, match.index);
    if (plain) parts.push({ kind: "text", text: plain });
    plain = "";
    parts.push({ kind: "hand", id: digits });
    at = match.index + match[0].length;
  }
  plain += text.slice(at);
  if (plain) parts.push({ kind: "text", text: plain });
  return parts;
}

export interface ChatMessage {
  role: "user" | "coach";
  text: string;
}

export const kChatKey = "feltwise_coach_messages";
export const kChatKept = 50;

// The stored chat; an empty list when nothing (or nothing readable) is stored. Entries that
// are not messages are passed over.
export function loadChat(storage: Pick<Storage, "getItem">): ChatMessage[] {
  let stored: unknown;
  try {
    stored = JSON.parse(storage.getItem(kChatKey) ?? "[]");
  } catch {
    return [];
  }
  if (!Array.isArray(stored)) return [];
  return stored.filter(
    (m): m is ChatMessage =>
      m !== null &&
      typeof m === "object" &&
      (m.role === "user" || m.role === "coach") &&
      typeof m.text === "string",
  );
}

// Stores the last 50 messages of `messages`; a full or refused storage keeps the old list.
export function saveChat(storage: Pick<Storage, "setItem">, messages: readonly ChatMessage[]) {
  try {
    storage.setItem(kChatKey, JSON.stringify(messages.slice(-kChatKept)));
  } catch {
    // The chat still shows; it is just not kept.
  }
}

// The history sent with a question: every message as the AI services name their roles.
export function chatHistory(
  messages: readonly ChatMessage[],
): { role: "assistant" | "user"; content: string }[] {
  return messages.map((m) => ({
    role: m.role === "coach" ? "assistant" : "user",
    content: m.text,
  }));
}

export const kNoAnswer = "No answer.";
export const kCoachUnavailable = "Coach unavailable right now.";
