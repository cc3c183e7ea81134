import { render } from "preact";
import { AiSection } from "./src/overlay/AiSection";
import { NoteSection } from "./src/overlay/NoteSection";
import { overlayBridge } from "./src/lib/bridge";
localStorage.setItem("hud-player-reads", JSON.stringify({ Whale77: "Loose-passive station: 48% VPIP, 6% PFR. Value-bet thin, never bluff him on the river." }));
localStorage.setItem("hud-player-chats", JSON.stringify({ Whale77: [{ role: "user", content: "Does he fold to a check-raise on the flop?" }, { role: "assistant", content: "Rarely — he calls flop check-raises about 70% of the time. Check-raise for value with strong made hands, not as a bluff." }] }));
window.fetch = (async (path: string) => {
  if (String(path).includes("/note")) return new Response(JSON.stringify({ player: "Whale77", note: "Calls 3-bets with any pair, limps A-x.", tag: "fish", updated_at: "2026-06-20T10:00:00+00:00" }));
  if (String(path).includes("Nit")) return new Response(JSON.stringify({ summary: "", ai_error: "no_api_key", reason: "No AI read of this player: no ZAI_API_KEY is set for the model glm-4.6. Add the line ZAI_API_KEY=your-key to ~/.feltwise/.env or set ZAI_API_KEY in the environment." }));
  return new Promise<Response>(() => {});
}) as typeof fetch;
const b = overlayBridge(window);
render(<>
  <div class="panel"><AiSection player="Whale77" autoRead={false} bridge={b} /><NoteSection player="Whale77" bridge={b} /></div>
  <div class="panel"><AiSection player="NitPlayer" autoRead={true} bridge={b} /></div>
  <div class="panel"><AiSection player="Reg_01" autoRead={true} bridge={b} /></div>
  <div class="panel"><AiSection player="Other" autoRead={false} bridge={b} /></div>
</>, document.getElementById("app")!);
