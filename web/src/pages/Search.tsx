// The Search tab: a plain-English request sent to POST /api/search, example requests until the
// first search, the result line (saying so when the request was not understood and every hand
// came back) and a table of the first hands, whose rows open the hand replayer.
import { useState } from "preact/hooks";
import { postJson, useAction } from "../frame/api";
import type { PageProps } from "../frame/types";
import {
  kFailedSearch,
  kSearchExamples,
  resultText,
  searchRows,
  understood,
  type SearchAnswer,
} from "../lib/search";
import { Money } from "../widgets/Money";
import { Replayer } from "../widgets/Replayer";
import "../styles/search.css";

export function Search(_: PageProps) {
  const [text, setText] = useState("");
  const [answer, setAnswer] = useState<SearchAnswer | null>(null);
  const [replay, setReplay] = useState<string | null>(null);
  // A failed search counts as one that found no hands.
  const search = useAction((query: string) =>
    postJson<SearchAnswer>("/api/search", { query }).catch(() => kFailedSearch),
  );

  const run = async (request: string) => {
    const query = request.trim();
    if (query === "") return;
    setText(request);
    setAnswer(null);
    const result = await search.run(query);
    // undefined: a newer search took over, or the page is gone.
    if (result !== undefined) setAnswer(result);
  };

  const rows = answer ? searchRows(answer) : [];
  const searched = answer !== null || search.busy;
  return (
    <div class="page">
      <section class="panel" aria-labelledby="search-title">
        <h2 class="panel-title" id="search-title">
          🔎 Hand Search
        </h2>
        <p class="muted search-intro">
          Ask in plain English — "hands I 3-bet the button and folded to a 4-bet".
        </p>
        <form
          class="search-form"
          role="search"
          onSubmit={(event) => {
            event.preventDefault();
            void run(text);
          }}
        >
          <input
            class="text-input"
            type="search"
            aria-label="Search your hands"
            placeholder="Search your hands…"
            value={text}
            disabled={search.busy}
            onInput={(event) => setText(event.currentTarget.value)}
          />
          <button type="submit" disabled={search.busy || text.trim() === ""}>
            Search
          </button>
        </form>
        {!searched && (
          <div class="search-examples" role="group" aria-label="Examples">
            {kSearchExamples.map((example) => (
              <button type="button" class="chip" onClick={() => void run(example)}>
                {example}
              </button>
            ))}
          </div>
        )}
      </section>
      {search.busy && (
        <p class="state-text" aria-live="polite">
          Searching…
        </p>
      )}
      {!search.busy && answer !== null && (
        <section class="panel" aria-label="Search results">
          <p
            class={understood(answer) ? "search-count" : "search-count search-not-understood"}
            role="status"
          >
            {resultText(answer)}
          </p>
          {!understood(answer) && answer.reason && (
            <p class="muted search-reason">{answer.reason}</p>
          )}
          {rows.length > 0 && (
            <>
              <div class="table-scroll">
                <table class="table search-results">
                  <thead>
                    <tr>
                      <th scope="col">When</th>
                      <th scope="col">Board</th>
                      <th scope="col">Pot</th>
                      <th scope="col">Your net</th>
                      <th scope="col">SD</th>
                    </tr>
                  </thead>
                  <tbody>
                    {rows.map((row) => (
                      <tr
                        class="row-link"
                        tabIndex={0}
                        data-hand={row.handId}
                        onClick={() => setReplay(row.handId)}
                        onKeyDown={(event) => {
                          if (event.key === "Enter") setReplay(row.handId);
                        }}
                      >
                        <td class="num">{row.when}</td>
                        <td class="search-board">{row.board}</td>
                        <td>
                          <Money cents={row.potCents} />
                        </td>
                        <td>
                          <Money cents={row.netCents} signed />
                        </td>
                        <td>{row.showdown}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              <p class="muted search-hint">Click a hand to replay it.</p>
            </>
          )}
        </section>
      )}
      {replay !== null && <Replayer handId={replay} onClose={() => setReplay(null)} />}
    </div>
  );
}
