// The Settings page's Hand Sync panel: the watched hand-history folder (typed, or chosen in the
// desktop app's folder dialog), whether it is watched and the progress of the first pass over
// it, and the drop zone that imports hand-history files in one upload.
import { useEffect, useRef, useState } from "preact/hooks";
import { postJson, request, useAction, useApi } from "../frame/api";
import { pickFolder, type BridgeHandler } from "../lib/bridge";
import {
  firstScanProgress,
  importResultLines,
  kImportFailed,
  staleText,
  syncStatus,
  watchingText,
  type SyncStatus,
} from "../lib/settings";
import { Panel } from "../widgets/Panel";

// How often the status is read again while the first pass over a new folder runs.
const kFirstPassPollMs = 1000;
const kPickerTitle = "Select your hand-history folder";

interface Props {
  bridge: BridgeHandler | null;
  placeholder: string;
  onFolder: (folder: string) => void; // the watched folder, whenever the panel learns it
}

export function HandSync({ bridge, placeholder, onFolder }: Props) {
  const loaded = useApi<unknown>("/api/sync/status");
  const [status, setStatus] = useState<SyncStatus | null>(null);
  const [folder, setFolder] = useState("");
  const filled = useRef(false);
  const watch = useAction((value: string) => postJson<unknown>("/api/sync/folder", { value }));

  useEffect(() => {
    if (loaded.data === null) return;
    const next = syncStatus(loaded.data);
    setStatus(next);
    onFolder(next.folder);
    if (!filled.current) {
      filled.current = true;
      setFolder(next.folder);
    }
  }, [loaded.data]);

  // While the first pass over a newly watched folder has not finished, its progress is read
  // again every second.
  const scan = status?.first_scan ?? null;
  const passing = status !== null && status.active && scan !== null && !scan.done;
  useEffect(() => {
    if (!passing) return;
    const timer = setTimeout(() => loaded.reload(), kFirstPassPollMs);
    return () => clearTimeout(timer);
  }, [passing, loaded.data]);

  const send = async (value: string) => {
    const answer = await watch.run(value.trim());
    if (answer === undefined) return;
    const next = syncStatus(answer);
    setStatus(next);
    onFolder(next.folder);
    loaded.reload();
  };
  const browse = async () => {
    const chosen = await pickFolder(bridge, kPickerTitle);
    if (chosen) {
      setFolder(chosen);
      await send(chosen);
    }
  };

  const progress = status?.active ? firstScanProgress(scan) : null;
  const stale = status ? staleText(status) : null;
  return (
    <Panel
      title="🔄 Hand Sync"
      intro={
        "Point Feltwise at your poker site's hand-history folder once. It watches that folder " +
        "and imports new hands automatically as you play — 0-touch, always up to date."
      }
    >
      <div class="settings-row">
        <input
          type="text"
          class="settings-folder"
          aria-label="Hand-history folder"
          placeholder={placeholder}
          value={folder}
          onInput={(e) => setFolder(e.currentTarget.value)}
        />
        {bridge && (
          <button type="button" onClick={browse}>
            Browse…
          </button>
        )}
        <button type="button" disabled={watch.busy} onClick={() => send(folder)}>
          Watch folder
        </button>
        {status?.active && (
          <button
            type="button"
            disabled={watch.busy}
            onClick={() => {
              setFolder("");
              void send("");
            }}
          >
            Stop
          </button>
        )}
      </div>
      {status === null ? (
        loaded.loading && (
          <p class="muted" aria-busy="true">
            Loading…
          </p>
        )
      ) : (
        <p class={status.active ? "positive" : "muted"} data-testid="sync-status">
          {watchingText(status)}
        </p>
      )}
      {progress && (
        <div class="sync-pass" data-testid="first-pass">
          <div
            class="sync-bar"
            role="progressbar"
            aria-label="First pass over the folder"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(progress.fraction * 100)}
          >
            <div class="sync-bar-fill" style={{ width: `${progress.fraction * 100}%` }} />
          </div>
          <p class="muted num">{progress.text}</p>
        </div>
      )}
      {stale && <p class="negative">{stale}</p>}
      {watch.error && <p class="negative">⚠ {watch.error.message}</p>}
      <DropZone onImported={() => loaded.reload()} />
    </Panel>
  );
}

function DropZone({ onImported }: { onImported: () => void }) {
  const [over, setOver] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);
  const upload = useAction((files: File[]) => {
    const form = new FormData();
    for (const file of files) form.append("files", file, file.name);
    return request<unknown>("/api/import", { method: "POST", body: form });
  });
  const [lines, setLines] = useState<string[] | null>(null);

  const send = async (list: FileList | null | undefined) => {
    const files = Array.from(list ?? []);
    if (files.length === 0) return;
    setLines(null);
    const answer = await upload.run(files);
    if (answer !== undefined) {
      setLines(importResultLines(answer));
      onImported();
    }
  };
  return (
    <div
      class={over ? "drop-zone drop-over" : "drop-zone"}
      data-testid="drop-zone"
      onDragOver={(e) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(e) => {
        e.preventDefault();
        setOver(false);
        void send(e.dataTransfer?.files);
      }}
    >
      <p>
        Drag hand-history files here to import, or{" "}
        <button type="button" class="drop-browse" onClick={() => chooser.current?.click()}>
          browse
        </button>
      </p>
      <input
        ref={chooser}
        type="file"
        class="sr-only"
        multiple
        accept=".txt"
        aria-label="Hand-history files"
        tabIndex={-1}
        onChange={(e) => {
          const input = e.currentTarget;
          void send(input.files).finally(() => (input.value = ""));
        }}
      />
      <div class="drop-result" role="status" data-testid="import-result">
        {upload.busy && <p>Importing…</p>}
        {!upload.busy && upload.error && <p class="negative">{kImportFailed}</p>}
        {!upload.busy && lines?.map((line, i) => <p key={i}>{line}</p>)}
      </div>
    </div>
  );
}
