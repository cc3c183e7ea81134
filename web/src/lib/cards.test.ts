import { describe, expect, it } from "vitest";
import {
  cardLabel,
  kLightCardColour,
  kRedCardColour,
  parseCard,
  replayerCardColour,
} from "./cards";

describe("cards", () => {
  it.each([
    ["Ah", "A♥", true],
    ["Td", "T♦", true],
    ["2c", "2♣", false],
    ["Ks", "K♠", false],
  ])("%s shows %s (red %s)", (text, label, red) => {
    expect(cardLabel(text)).toBe(label);
    expect(parseCard(text)?.red).toBe(red);
    expect(replayerCardColour(text)).toBe(red ? kRedCardColour : kLightCardColour);
  });

  it.each(["", "A", "Ahh", "1h", "Ax", "ah", "AH", "10h"])("%j is not a card", (text) => {
    expect(parseCard(text)).toBeNull();
    expect(cardLabel(text)).toBe(text);
    expect(replayerCardColour(text)).toBe(kLightCardColour);
  });
});
