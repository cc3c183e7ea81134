// Draws the share card's layout (lib/shareCard.ts) onto a canvas, taking every colour and both
// fonts from the theme's custom properties as the document has them. Page thread only.
import {
  kCardHeight,
  kCardWidth,
  shareCardLayout,
  withOpacity,
  type DrawStep,
  type Font,
  type PathStep,
  type ShareCardInput,
} from "../lib/shareCard";

function trace(path: Path2D, steps: readonly PathStep[]): void {
  for (const step of steps) {
    if (step.kind === "move") path.moveTo(step.x, step.y);
    else if (step.kind === "line") path.lineTo(step.x, step.y);
    else path.quadraticCurveTo(step.cx, step.cy, step.x, step.y);
  }
}

// A 1200 × 675 canvas with the card of `input` drawn on it. Throws when the browser gives no
// 2D context.
export function drawShareCard(input: ShareCardInput): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = kCardWidth;
  canvas.height = kCardHeight;
  const g = canvas.getContext("2d");
  if (!g) throw new Error("no 2D canvas");
  const style = getComputedStyle(document.documentElement);
  const colour = (property: string) => style.getPropertyValue(property).trim();
  const sans = colour("--font");
  const mono = colour("--font-mono");
  const fontText = (font: Font) =>
    `${font.bold ? "bold " : ""}${font.size}px ${font.mono ? mono : sans}`;
  const measure = (text: string, font: Font) => {
    g.font = fontText(font);
    return g.measureText(text).width;
  };

  const draw = (step: DrawStep) => {
    switch (step.kind) {
      case "rect":
        g.fillStyle = colour(step.fill);
        g.fillRect(step.x, step.y, step.w, step.h);
        break;
      case "frame":
        g.strokeStyle = colour(step.stroke);
        g.lineWidth = 1;
        g.strokeRect(step.x, step.y, step.w, step.h);
        break;
      case "line":
        g.strokeStyle = colour(step.stroke);
        g.lineWidth = 1;
        g.setLineDash(step.dash ?? []);
        g.beginPath();
        g.moveTo(step.x1, step.y1);
        g.lineTo(step.x2, step.y2);
        g.stroke();
        g.setLineDash([]);
        break;
      case "circle":
        g.save();
        g.fillStyle = colour(step.fill);
        g.shadowColor = colour(step.fill);
        g.shadowBlur = step.glow;
        g.beginPath();
        g.arc(step.x, step.y, step.r, 0, 2 * Math.PI);
        g.fill();
        g.restore();
        break;
      case "text":
        g.font = fontText(step.font);
        g.fillStyle = colour(step.colour);
        g.textAlign = step.align;
        g.textBaseline = step.middle ? "middle" : "alphabetic";
        g.fillText(step.text, step.x, step.y);
        break;
      case "curve": {
        const line = new Path2D();
        trace(line, step.path);
        const first = step.path[0];
        const last = step.path[step.path.length - 1];
        if (!first || !last) break;
        const area = new Path2D(line);
        area.lineTo(last.x, step.zeroY);
        area.lineTo(first.x, step.zeroY);
        area.closePath();
        const stroke = colour(step.stroke);
        const fade = g.createLinearGradient(0, step.gradient.y0, 0, step.gradient.y1);
        fade.addColorStop(0, withOpacity(stroke, step.gradient.from));
        fade.addColorStop(1, withOpacity(stroke, step.gradient.to));
        g.fillStyle = fade;
        g.fill(area);
        g.strokeStyle = stroke;
        g.lineWidth = step.width;
        g.lineJoin = "round";
        g.lineCap = "round";
        g.stroke(line);
        break;
      }
    }
  };
  shareCardLayout(input, measure).forEach(draw);
  return canvas;
}
