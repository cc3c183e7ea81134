// The HUD tab: the live table of the players at the current poker table, from GET
// /api/hud/live asked when the tab shows and every 2 s after (a failed poll keeps what is
// shown). Without a hand-history folder it says the HUD is not connected; with one but no
// active table, that it is looking for tables.
import { useState } from "preact/hooks";
import { usePoll } from "../frame/refresh";
import type { PageProps } from "../frame/types";
import { hudRow, hudState, type HudAnswer } from "../lib/hud";
import { EmptyState } from "../widgets/EmptyState";
import { Skeleton } from "../widgets/Skeleton";
import { StatLabel } from "../widgets/StatLabel";
import { TypeBadge } from "../widgets/TypeBadge";
import "../styles/hud.css";

export const kHudPollMs = 2000;

interface Shown {
  answer: HudAnswer;
  updated: string | null; // local time of the last active answer
}

export function Hud(_: PageProps) {
  const [shown, setShown] = useState<Shown | null>(null);
  usePoll(
    "/api/hud/live",
    kHudPollMs,
    true,
    (body) => {
      const answer = body as unknown as HudAnswer;
      setShown((old) => ({
        answer,
        updated: answer.active ? new Date().toLocaleTimeString() : (old?.updated ?? null),
      }));
    },
    [],
  );
  const state = shown && hudState(shown.answer);
  return (
    <div class="page">
      <section class="panel" aria-labelledby="hud-title">
        <h2 class="panel-title hud-title" id="hud-title">
          🎯 Live HUD
          {state === "live" && (
            <>
              <span class="hud-dot" aria-label="Connected" />
              <span class="hud-where muted">
                {shown!.answer.table} · updated {shown!.updated}
              </span>
            </>
          )}
        </h2>
        {state === null && <Skeleton bars={4} />}
        {state === "not-connected" && (
          <EmptyState
            icon="🛰️"
            title="Live HUD not connected"
            message="Set your hand-history folder in Settings → Hand Sync to light up the live HUD."
          />
        )}
        {state === "looking" && (
          <EmptyState
            icon="🔍"
            title="Looking for active tables…"
            message="Fire up a game on PokerStars and deal in — the lens activates the moment a hand is dealt."
            pulse
          />
        )}
        {state === "live" && <LiveTable answer={shown!.answer} />}
      </section>
    </div>
  );
}

const kColumns = ["Hands", "VPIP", "PFR", "3Bet", "CBet", "AF"];

function LiveTable({ answer }: { answer: HudAnswer }) {
  return (
    <>
      <div class="table-scroll">
        <table class="table hud-table">
          <thead>
            <tr>
              <th scope="col">Seat</th>
              {kColumns.map((column) => (
                <th scope="col">
                  <StatLabel text={column} />
                </th>
              ))}
              <th scope="col">Type</th>
            </tr>
          </thead>
          <tbody>
            {(answer.seats ?? []).map((seat) => {
              const row = hudRow(seat);
              return (
                <tr key={row.key} class={row.highlight ? `hud-row ${row.highlight}` : "hud-row"}>
                  <td>
                    {row.tilt !== null && (
                      <span class="hud-tilt" title={row.tilt} aria-label={`Tilting: ${row.tilt}`}>
                        ▲{" "}
                      </span>
                    )}
                    {row.name}
                  </td>
                  <td class="num">{row.hands}</td>
                  <td class="num">{row.vpip}</td>
                  <td class="num">{row.pfr}</td>
                  <td class="num">{row.threeBet}</td>
                  <td class="num">{row.cbet}</td>
                  <td class="num">{row.af}</td>
                  <td>{row.type && <TypeBadge vpip={seat.vpip} pfr={seat.pfr} af={seat.af} />}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <p class="muted hud-note">
        This is the live HUD engine. The Feltwise desktop app draws these same numbers over your
        tables.
      </p>
    </>
  );
}
