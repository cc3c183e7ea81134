// The main window's entry: renders the frame into index.html.
import { render } from "preact";
import { App } from "./frame/App";
import "./styles/theme.css";

render(<App />, document.getElementById("app")!);
