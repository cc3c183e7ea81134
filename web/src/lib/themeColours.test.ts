// The colours the lib modules hand to the widgets are theme custom properties that theme.css
// defines, and no module of the pages writes a colour of its own.
import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { kLightCardColour, kRedCardColour } from "./cards";
import { kTierColours } from "./rangeGrid";
import {
  chartStyle,
  kAxisColour,
  kGridColour,
  kNegativeColour,
  kPositiveColour,
  type ChartMode,
} from "./winningsChart";

const kSrc = resolve(import.meta.dirname, "..");
const rootBlock = /:root\s*{([^}]*)}/.exec(readFileSync(join(kSrc, "styles/theme.css"), "utf8"));
const defined = new Set([...(rootBlock?.[1] ?? "").matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1]));

// The custom property a colour names: "--x" itself or the one inside "var(--x)".
function propertyOf(colour: string): string {
  return /^var\((--[\w-]+)\)$/.exec(colour)?.[1] ?? colour;
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

describe("theme colours", () => {
  const modes: ChartMode[] = ["winnings", "rake", "allin"];
  const colours = [
    kRedCardColour,
    kLightCardColour,
    ...Object.values(kTierColours),
    kPositiveColour,
    kNegativeColour,
    kAxisColour,
    kGridColour,
    ...modes.flatMap((mode) => {
      const style = chartStyle(mode);
      return [style.colour, style.second?.colour].filter((c): c is string => c != null);
    }),
  ];

  it.each(colours)("%s is defined in theme.css", (colour) => {
    expect(defined).toContain(propertyOf(colour));
  });

  it("no page module writes a hex colour", () => {
    const withHex = sourceFiles(kSrc).filter((path) =>
      /["'`]#[0-9a-fA-F]{3,8}\b/.test(readFileSync(path, "utf8")),
    );
    expect(withHex).toEqual([]);
  });
});
