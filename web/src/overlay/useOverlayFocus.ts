// The overlay takes the keyboard only while one of its text fields has the focus: the handlers
// returned here ask the app to accept focus when a field gains it and to give it back when the
// field loses it, or when the field goes away while focused (the panel closed mid-typing).
// Page thread only.
import { useEffect, useRef } from "preact/hooks";
import type { OverlayBridge } from "../lib/bridge";

export function useOverlayFocus(bridge: OverlayBridge): {
  onFocus: () => void;
  onBlur: () => void;
} {
  const focused = useRef(false);
  const bridgeRef = useRef(bridge);
  bridgeRef.current = bridge;
  useEffect(
    () => () => {
      if (focused.current) void bridgeRef.current.setOverlayAcceptsFocus(false);
    },
    [],
  );
  return {
    onFocus: () => {
      focused.current = true;
      void bridge.setOverlayAcceptsFocus(true);
    },
    onBlur: () => {
      focused.current = false;
      void bridge.setOverlayAcceptsFocus(false);
    },
  };
}
