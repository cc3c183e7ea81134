// The filter bar of the Dashboard and Graphs: position chips (several at once, "clear ✕" while
// any is chosen), pot chips and date chips (one each), currency chips ("All" first, then each
// currency) when the hero played in two or more currencies, and the filtered hand count while
// any filter is set. Every click hands the new selection to `onChange`.
import {
  currencyChips,
  isFiltered,
  kDateOptions,
  kNoFilter,
  kPositions,
  kPotOptions,
  togglePosition,
  type CurrencyHands,
  type FilterSelection,
} from "../lib/filterQuery";

interface Props {
  selection: FilterSelection;
  onChange: (selection: FilterSelection) => void;
  hands: number; // the filtered summary's hand count
  currencies: readonly CurrencyHands[]; // the hero's currencies, most hands first
}

function Chip({ on, label, onClick }: { on: boolean; label: string; onClick: () => void }) {
  return (
    <button type="button" class="chip" aria-pressed={on} onClick={onClick}>
      {label}
    </button>
  );
}

export function FilterBar({ selection, onChange, hands, currencies }: Props) {
  const chips = currencyChips(currencies, selection.currency);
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
      {chips.length > 0 && (
        <div class="filter-group" role="group" aria-label="Currency">
          <span class="filter-name">Currency</span>
          {chips.map((chip) => (
            <Chip
              on={chip.on}
              label={chip.label}
              onClick={() => onChange({ ...selection, currency: chip.currency })}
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
