// Shown instead of the frame until the user has finished onboarding. The guided first-run
// steps replace this view in a later release; for now it only lets the user enter the app.
import { useState } from "preact/hooks";

interface Props {
  onEnter: () => void;
}

export function OnboardingPlaceholder({ onEnter }: Props) {
  const [busy, setBusy] = useState(false);

  const enter = async () => {
    setBusy(true);
    try {
      await fetch("/api/onboarding/complete", { method: "POST" });
    } catch {
      // Entering the app does not depend on the server taking note of it.
    }
    onEnter();
  };

  return (
    <main class="onboarding" data-testid="onboarding">
      <div class="empty-icon" aria-hidden="true">
        🪲
      </div>
      <h1 class="empty-title">Welcome to Feltwise</h1>
      <p class="muted">Your AI poker coach. Let's find your leaks.</p>
      <button type="button" class="primary" disabled={busy} onClick={enter}>
        Enter Feltwise →
      </button>
    </main>
  );
}
