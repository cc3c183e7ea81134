// Playing cards as text: rank and suit symbol ("A♥"), hearts and diamonds in red.
import { cardLabel, parseCard } from "../lib/cards";

export function Card({ card }: { card: string }) {
  const red = parseCard(card)?.red ?? false;
  return <span class={red ? "card-text red" : "card-text"}>{cardLabel(card)}</span>;
}

// A player's hole cards side by side; nothing for an empty list.
export function Cards({ cards }: { cards: readonly string[] }) {
  return (
    <span class="cards-text">
      {cards.map((card) => (
        <Card card={card} />
      ))}
    </span>
  );
}
