// Rules of the Settings page: the player profile's form and the body it saves, the hand sync's
// status lines and the first folder pass's progress, the import's result lines, the exports,
// the build stamp, and the heroes a "no hands for hero" answer offers. Pure.

import { grouped } from "./format";
import { kInitialSkill as kDefaultSkill, type SkillLevel } from "./onboarding";

export const kSkillLevels: readonly SkillLevel[] = ["beginner", "intermediate", "advanced"];

// GET and PUT /api/settings.
export interface SettingsForm {
  hero_name: string;
  skill_level: SkillLevel;
  hh_folder: string;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function count(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function skillOf(value: unknown): SkillLevel {
  return kSkillLevels.find((level) => level === value) ?? kDefaultSkill;
}

// The form of a settings answer; a missing or odd value is its default (empty name,
// "intermediate", empty folder).
export function settingsForm(body: unknown): SettingsForm {
  const b = (body ?? {}) as Record<string, unknown>;
  return {
    hero_name: text(b.hero_name),
    skill_level: skillOf(b.skill_level),
    hh_folder: text(b.hh_folder),
  };
}

// The body that saves `form`: the name and the folder trimmed (empty when blank), the skill
// level "intermediate" when blank or unknown.
export function settingsBody(form: {
  hero_name: string;
  skill_level: string;
  hh_folder: string;
}): SettingsForm {
  return {
    hero_name: form.hero_name.trim(),
    skill_level: skillOf(form.skill_level.trim()),
    hh_folder: form.hh_folder.trim(),
  };
}

// The first pass over a newly watched folder (GET /api/sync/status `first_scan`).
export interface FirstScan {
  running: boolean;
  done: boolean;
  files_done: number;
  files_total: number;
  hands_read: number;
  hands_stored: number;
  bytes_done: number;
  bytes_total: number;
  error: string | null;
}

// GET /api/sync/status as the Hand Sync panel reads it.
export interface SyncStatus {
  active: boolean;
  folder: string;
  lifetime_inserted: number;
  db_count: number;
  cache_count: number;
  cache_stale: boolean;
  first_scan: FirstScan | null;
}

// The status of an answer of GET /api/sync/status or POST /api/sync/folder (which carries
// fewer keys: the missing ones read as nothing).
export function syncStatus(body: unknown): SyncStatus {
  const b = (body ?? {}) as Record<string, unknown>;
  const scan = b.first_scan;
  let first: FirstScan | null = null;
  if (scan !== null && typeof scan === "object") {
    const s = scan as Record<string, unknown>;
    first = {
      running: s.running === true,
      done: s.done === true,
      files_done: count(s.files_done),
      files_total: count(s.files_total),
      hands_read: count(s.hands_read),
      hands_stored: count(s.hands_stored),
      bytes_done: count(s.bytes_done),
      bytes_total: count(s.bytes_total),
      error: typeof s.error === "string" && s.error ? s.error : null,
    };
  }
  return {
    active: b.active === true,
    folder: text(b.folder),
    lifetime_inserted: count(b.lifetime_inserted),
    db_count: count(b.db_count),
    cache_count: count(b.cache_count),
    cache_stale: b.cache_stale === true,
    first_scan: first,
  };
}

function plural(n: number, one: string, other: string): string {
  return `${grouped(String(n))} ${n === 1 ? one : other}`;
}

// "● Watching · <n> hand(s) synced this run", or "○ Not watching".
export function watchingText(status: SyncStatus): string {
  if (!status.active) return "○ Not watching";
  return `● Watching · ${plural(status.lifetime_inserted, "hand", "hands")} synced this run`;
}

// The warning when the frame's hand cache and the database disagree, else null.
export function staleText(status: SyncStatus): string | null {
  if (!status.cache_stale) return null;
  return (
    `⚠ Cache stale: DB has ${grouped(String(status.db_count))} hands, cache has ` +
    `${grouped(String(status.cache_count))}. Try refreshing the dashboard.`
  );
}

// The first pass's progress bar: its text and how full it is (0 to 1, by bytes when the
// folder's size is known, else by files); null before a pass has started.
export function firstScanProgress(
  scan: FirstScan | null,
): { text: string; fraction: number } | null {
  if (scan === null || (!scan.running && !scan.done && scan.error === null)) return null;
  const files = `${grouped(String(scan.files_done))} of ${plural(scan.files_total, "file", "files")}`;
  const hands =
    `${plural(scan.hands_read, "hand", "hands")} read, ` +
    `${grouped(String(scan.hands_stored))} new`;
  const head =
    scan.error !== null
      ? "First pass stopped"
      : scan.done
        ? "First pass done"
        : "Reading your hand histories";
  const tail = scan.error !== null ? ` (${scan.error})` : "";
  let fraction: number;
  if (scan.done && scan.error === null) fraction = 1;
  else if (scan.bytes_total > 0) fraction = scan.bytes_done / scan.bytes_total;
  else if (scan.files_total > 0) fraction = scan.files_done / scan.files_total;
  else fraction = 0;
  return {
    text: `${head}: ${files} · ${hands}${tail}`,
    fraction: Math.min(1, Math.max(0, fraction)),
  };
}

export const kImportFailed = "Import failed";

// The lines shown after an import (POST /api/import): how many hands are new and how many were
// there already, then each reason hands were not imported with its count, then each file that
// could not be received with why.
export function importResultLines(body: unknown): string[] {
  const b = (body ?? {}) as Record<string, unknown>;
  const inserted = count(b.inserted);
  const skipped = count(b.skipped);
  let head = `Imported ${plural(inserted, "new hand", "new hands")}`;
  if (skipped > 0) head += ` (${grouped(String(skipped))} already there)`;
  const lines = [head];
  const reasons = b.not_imported;
  if (reasons !== null && typeof reasons === "object" && !Array.isArray(reasons)) {
    for (const [reason, n] of Object.entries(reasons as Record<string, unknown>)) {
      if (count(n) > 0)
        lines.push(`Not imported: ${plural(count(n), "hand", "hands")} — ${reason}`);
    }
  }
  if (Array.isArray(b.failed_files)) {
    for (const item of b.failed_files as unknown[]) {
      const f = (item ?? {}) as Record<string, unknown>;
      lines.push(`Not read: ${text(f.name) || "a file"} — ${text(f.error) || "unknown error"}`);
    }
  }
  return lines;
}

// The three downloads of "Your Data": button text, server path and the saved file's name.
export const kExports: readonly { label: string; path: string; file: string }[] = [
  { label: "📄 Hands (CSV)", path: "/api/export/hands.csv", file: "feltwise-hands.csv" },
  { label: "📊 Stats (CSV)", path: "/api/export/stats.csv", file: "feltwise-stats.csv" },
  { label: "🗂 Full backup (JSON)", path: "/api/export/full.json", file: "feltwise-export.json" },
];

// What the build wrote down about itself: the package version, the short commit ("" outside
// a git checkout) and when it was built (ISO-8601).
export interface BuildRecord {
  version: string;
  commit: string;
  built: string;
}

// "Feltwise v<version> · <commit> · built <YYYY-MM-DD HH:MM> UTC"; a part the build does not
// know is left out.
export function buildStampText(build: BuildRecord): string {
  const parts = [`Feltwise v${build.version.trim() || "?"}`];
  if (build.commit.trim()) parts.push(build.commit.trim());
  const when = new Date(build.built);
  if (build.built && !Number.isNaN(when.getTime()))
    parts.push(`built ${when.toISOString().slice(0, 16).replace("T", " ")} UTC`);
  return parts.join(" · ");
}

// The heroes a summary's "no hands for hero" answer lists (its `heroes`), in its order; empty
// for any other answer.
export function heroesOf(body: unknown): string[] {
  if (body === null || typeof body !== "object") return [];
  const heroes = (body as { heroes?: unknown }).heroes;
  if (!Array.isArray(heroes)) return [];
  return heroes.filter((h): h is string => typeof h === "string" && h.trim() !== "");
}

export const kNoPokerWindows =
  "No PokerStars windows detected. Is PokerStars running with a table open?";

// The HUD diagnosis: one line per poker window the app lists (owner, title and its length,
// size and aspect), or the no-window line; then, when the app answered its HUD state, a blank
// line and that record as JSON indented by one space.
export function diagnosisText(windows: unknown, state: unknown): string {
  const list = Array.isArray(windows) ? (windows as unknown[]) : [];
  const lines = list.map((item) => {
    const w = (item ?? {}) as Record<string, unknown>;
    return (
      `${text(w.owner)} | title="${text(w.title)}" (${count(w.title_len)} chars) | ` +
      `${count(w.width)}×${count(w.height)} | aspect ${count(w.aspect)}`
    );
  });
  let out = lines.length ? lines.join("\n") : kNoPokerWindows;
  if (state !== undefined && state !== null)
    out += "\n\nHUD state: " + JSON.stringify(state, null, 1);
  return out;
}
