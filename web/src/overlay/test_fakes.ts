// Test helpers of the overlay's component tests: a bridge that records every call made to it
// and answers as a plain browser would (nothing).
import type { OverlayBridge } from "../lib/bridge";

export class RecordingBridge implements OverlayBridge {
  calls: [keyof OverlayBridge, ...unknown[]][] = [];
  getHudInteraction = () => this.record("getHudInteraction", null);
  getAllTableBounds = () => this.record("getAllTableBounds", null);
  setHudHotRects = (rects: [number, number, number, number][]) =>
    this.record("setHudHotRects", undefined, rects);
  setHudPopoverOpen = (open: boolean) => this.record("setHudPopoverOpen", undefined, open);
  setHudPanelOpen = (open: boolean) => this.record("setHudPanelOpen", undefined, open);
  setOverlayInteractive = (interactive: boolean) =>
    this.record("setOverlayInteractive", undefined, interactive);
  setOverlayAcceptsFocus = (accept: boolean) =>
    this.record("setOverlayAcceptsFocus", undefined, accept);

  private record<T>(name: keyof OverlayBridge, answer: T, ...args: unknown[]): Promise<T> {
    this.calls.push([name, ...args]);
    return Promise.resolve(answer);
  }
}
