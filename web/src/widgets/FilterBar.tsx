// The filter bar of the Dashboard and Graphs: position chips (several at once, "clear ✕" while
// any is chosen; the larger tables' labels when the hero sat at more than six seats), pot chips
// and date chips (one each), game chips and stake chips when the hero played more than one
// game or stake, currency chips ("All" first, then each currency) when he played in two or
// more currencies, and the filtered hand count while any filter is set. Every click hands the
// new selection to `onChange`.
import {
  chooseCurrency,
  chooseStake,
  gameChips,
  positionChips,
  stakeChips,
  type FilterOptions,
} from "../lib/filterOptions";
import {
  currencyChips,
  isFiltered,
  kDateOptions,
  kNoFilter,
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
  options: FilterOptions; // the hero's games, stakes and largest table
}

function Chip({ on, label, onClick }: { on: boolean; label: string; onClick: () => void }) {
  return (
    <button type="button" class="chip" aria-pressed={on} onClick={onClick}>
      {label}
    </button>
  );
}

export function FilterBar({ selection, onChange, hands, currencies, options }: Props) {
  const currencyRow = currencyChips(currencies, selection.currency);
  const gameRow = gameChips(options.games, selection.game);
  const stakeRow = stakeChips(options.stakes, selection);
  return (
    <div class="filter-bar" role="group" aria-label="Filters">
      <div class="filter-group" role="group" aria-label="Position">
        <span class="filter-name">Position</span>
        {positionChips(options.most_seats, selection.positions).map((position) => (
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
      {gameRow.length > 0 && (
        <div class="filter-group" role="group" aria-label="Game">
          <span class="filter-name">Game</span>
          {gameRow.map((chip) => (
            <Chip
              on={chip.on}
              label={chip.label}
              onClick={() => onChange({ ...selection, game: chip.value })}
            />
          ))}
        </div>
      )}
      {stakeRow.length > 0 && (
        <div class="filter-group" role="group" aria-label="Stakes">
          <span class="filter-name">Stakes</span>
          {stakeRow.map((chip) => (
            <Chip
              on={chip.on}
              label={chip.label}
              onClick={() => onChange(chooseStake(selection, chip, options.stakes))}
            />
          ))}
        </div>
      )}
      {currencyRow.length > 0 && (
        <div class="filter-group" role="group" aria-label="Currency">
          <span class="filter-name">Currency</span>
          {currencyRow.map((chip) => (
            <Chip
              on={chip.on}
              label={chip.label}
              onClick={() => onChange(chooseCurrency(selection, chip.value))}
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
