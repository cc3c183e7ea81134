// The overlay window's entry: sends the page's /api requests to the server (frame/routing.ts),
// then mounts the HUD overlay on hud-overlay.html's root element.
import { render } from "preact";
import { installApiRouting } from "../frame/routing";
import { Overlay } from "./Overlay";
import "../styles/theme.css";
import "../styles/overlay.css";

installApiRouting(window);
render(<Overlay />, document.getElementById("app")!);
