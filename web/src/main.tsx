// The main window's entry: sends the pages' /api requests to the server (frame/routing.ts),
// then renders the frame into index.html.
import { render } from "preact";
import { App } from "./frame/App";
import { installApiRouting } from "./frame/routing";
import "./styles/theme.css";

installApiRouting(window);
render(<App />, document.getElementById("app")!);
