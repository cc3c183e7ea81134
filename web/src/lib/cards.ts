// Card texts ("Ah", "Td") taken apart for display: rank, suit symbol and colour, as the card
// widget (rank and suit symbol) and the hand replayer (two-letter text) show them; colours are
// the theme's custom properties as CSS values. Pure.

export type Suit = "c" | "d" | "h" | "s";

export interface CardFace {
  rank: string; // one of "23456789TJQKA"
  suit: Suit;
  symbol: string; // ♣ ♦ ♥ ♠
  red: boolean; // hearts and diamonds
}

export const kRanks = "23456789TJQKA";
export const kRedCardColour = "var(--danger)";
export const kLightCardColour = "var(--text)";

const kSymbols: Record<Suit, string> = { c: "♣", d: "♦", h: "♥", s: "♠" };

// The face of a two-character card text, or null when the text is not a card.
export function parseCard(text: string): CardFace | null {
  if (text.length !== 2) return null;
  const rank = text[0]!;
  const suit = text[1]! as Suit;
  if (!kRanks.includes(rank) || !(suit in kSymbols)) return null;
  return { rank, suit, symbol: kSymbols[suit], red: suit === "h" || suit === "d" };
}

// The card widget's text: rank then suit symbol ("Ah" → "A♥"); a non-card text is returned as is.
export function cardLabel(text: string): string {
  const face = parseCard(text);
  return face ? face.rank + face.symbol : text;
}

// The replayer's colour for a card text: red for hearts and diamonds, light for the rest.
export function replayerCardColour(text: string): string {
  return parseCard(text)?.red ? kRedCardColour : kLightCardColour;
}
