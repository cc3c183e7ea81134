// The filter bar of the Dashboard and Graphs: position chips (several at once, "clear ✕" while
// any is chosen), pot chips and date chips (one each), currency chips when the hero played in
// two or more currencies, and the filtered hand count while any filter is set. Every click
// hands the new selection to `onChange`.
import {
  currencyChoices, isFiltered, kDateOptions, kNoFilter, kPositions, kPotOptions, togglePosition,
  type CurrencyHands, type FilterSelection,
} from "../lib/filterQuery";

interface Props {
  selection: FilterSelection;
  onChange: (selection: FilterSelection) => void;
  hands: number; // the filtered summary's hand count
  currencies: readonly CurrencyHands[]; // the hero's currencies, most hands first
  // The currency of the figures shown (the summary's); its chip is on while none is chosen.
  shownCurrency?: string;
}

function Chip({ on, label, onClick }: { on: boolean; label: string; onClick: () => void }) {
  return (
    <button type="button" class="chip" aria-pressed={on} onClick={onClick}>
      {label}
    </button>
  );
}

export function FilterBar({ selection, onChange, hands, currencies, shownCurrency }: Props) {
  const choices = currencyChoices(currencies);
  const currentCurrency = selection.currency ?? shownCurrency;
  return (
    <div class="filter-bar" role="group" aria-label="Filters">
      <div class="filter-group" role="group" aria-label="Position">
        <span class="filter-name">Position</span>
        {kPositions.map((position) => (
          <Chip
            on={selection.positions.has(position)}
            label={position}
            onClick={() => onChange(togglePosition(selection, position))}
          />
        ))}
        {selection.positions.size > 0 && (
          <button
            type="button"
            class="chip chip-clear"
            onClick={() => onChange({ ...selection, positions: kNoFilter.positions })}
          >
            clear ✕
          </button>
        )}
      </div>
      <div class="filter-group" role="group" aria-label="Pot">
        <span class="filter-name">Pot</span>
        {kPotOptions.map((option) => (
          <Chip
            on={selection.pot === option.value}
            label={option.label}
            onClick={() => onChange({ ...selection, pot: option.value })}
          />
        ))}
      </div>
      <div class="filter-group" role="group" aria-label="Date">
        <span class="filter-name">Date</span>
        {kDateOptions.map((date) => (
          <Chip
            on={selection.date === date}
            label={date}
            onClick={() => onChange({ ...selection, date })}
          />
        ))}
      </div>
      {choices.length > 0 && (
        <div class="filter-group" role="group" aria-label="Currency">
          <span class="filter-name">Currency</span>
          {choices.map((currency) => (
            <Chip
              on={currentCurrency === currency}
              label={currency}
              onClick={() => onChange({ ...selection, currency })}
            />
          ))}
        </div>
      )}
      {isFiltered(selection) && (
        <span class="filter-count num" data-testid="filter-count">
          {hands} hands
        </span>
      )}
    </div>
  );
}
