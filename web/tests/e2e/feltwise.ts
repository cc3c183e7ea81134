// The browser tests' fixtures: a real feltwise-server on a free loopback port with a private
// HOME, hands generated and imported with feltwise-cli, an AI provider on loopback, a page of
// another origin, and screenshots. Every test fails when a page of its browser context throws
// an error nothing catches or breaks its content security policy. The pages are served by the test's server, never on the server's default
// port 8765, and send their /api requests to it as they would to any server that serves them.
//
// The server is build/bin/feltwise-server of the repository (FELTWISE_SERVER overrides it) and
// serves the built pages from web/dist; feltwise-cli likewise (FELTWISE_CLI).
import { spawn, execFileSync, type ChildProcess } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer as createHttpServer, type Server } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { test as base, expect, type Page } from "@playwright/test";

const kWebDir = resolve(import.meta.dirname, "../..");
export const kRepoDir = resolve(kWebDir, "..");
export const kDistDir = join(kWebDir, "dist");
const kServerBin = process.env.FELTWISE_SERVER ?? join(kRepoDir, "build/bin/feltwise-server");
const kCliBin = process.env.FELTWISE_CLI ?? join(kRepoDir, "build/bin/feltwise-cli");
const kShotsDir = join(kRepoDir, "build/web-shots");
const kShotSizes = [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
];

// Keys, models and provider addresses of the machine never reach a test's server.
const kPrivateEnv = [
  "ANTHROPIC_API_KEY",
  "ZAI_API_KEY",
  "XAI_API_KEY",
  "FELTWISE_ANTHROPIC_BASE_URL",
  "FELTWISE_ZAI_BASE_URL",
  "FELTWISE_XAI_BASE_URL",
  "FELTWISE_COACH_MODEL",
  "FELTWISE_CHAT_MODEL",
  "FELTWISE_SUMMARY_MODEL",
];

// A loopback port that was free a moment ago, never the server's default 8765.
async function freePort(): Promise<number> {
  for (;;) {
    const port = await anyFreePort();
    if (port !== 8765) return port;
  }
}

function anyFreePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const address = probe.address();
      const port = typeof address === "object" && address ? address.port : 0;
      probe.close(() => done(port));
    });
  });
}

// One feltwise-server process with its own HOME; it can be stopped and started again on the
// same port and data.
export class FeltwiseServer {
  readonly home = mkdtempSync(join(tmpdir(), "feltwise-web-"));
  private proc: ChildProcess | null = null;
  private log = "";

  constructor(readonly port: number) {}

  get url(): string {
    return `http://127.0.0.1:${this.port}`;
  }

  get dbPath(): string {
    return join(this.home, ".feltwise", "feltwise.db");
  }

  // Starts the server, with `extraEnv` added to its environment (after the machine's keys and
  // provider addresses are removed), and waits until GET /api/onboarding answers.
  async start(extraEnv: Record<string, string> = {}): Promise<void> {
    const env: NodeJS.ProcessEnv = { ...process.env, HOME: this.home };
    for (const name of kPrivateEnv) delete env[name];
    Object.assign(env, extraEnv);
    const argv = ["--port", String(this.port), "--no-browser", "--web-dir", kDistDir];
    const proc = spawn(kServerBin, argv, { env, stdio: ["ignore", "pipe", "pipe"] });
    this.proc = proc;
    const collect = (chunk: Buffer) => {
      this.log = (this.log + chunk.toString()).slice(-8000);
    };
    proc.stdout?.on("data", collect);
    proc.stderr?.on("data", collect);
    const ended = new Promise<never>((_, fail) => {
      proc.once("exit", (code, signal) =>
        fail(new Error(`feltwise-server ended (${code ?? signal}): ${this.log}`)),
      );
      proc.once("error", (error) => fail(error));
    });
    ended.catch(() => {});
    await Promise.race([ended, this.untilAnswering()]);
  }

  // Resolves once GET /api/onboarding answers with a status below 500.
  private async untilAnswering(): Promise<void> {
    await expect
      .poll(
        async () => {
          try {
            return (await fetch(this.url + "/api/onboarding")).status < 500;
          } catch {
            return false;
          }
        },
        { timeout: 30_000, intervals: [50] },
      )
      .toBe(true);
  }

  // Stops the server (SIGTERM, then SIGKILL after 10 s) and waits for it to end.
  async stop(): Promise<void> {
    const proc = this.proc;
    this.proc = null;
    if (!proc || proc.exitCode !== null || proc.signalCode !== null) return;
    const gone = new Promise((done) => proc.once("exit", done));
    proc.kill("SIGTERM");
    const killer = setTimeout(() => proc.kill("SIGKILL"), 10_000);
    await gone;
    clearTimeout(killer);
  }

  // The JSON answer of `path` on the running server.
  async api(path: string, init?: RequestInit): Promise<any> {
    const response = await fetch(this.url + path, init);
    return response.json();
  }

  // The JSON answer of GET /api/summary`query` once the server's hand cache holds every stored
  // hand (a request that comes while another merges new hands is answered from the list
  // before).
  async settledSummary(query = ""): Promise<any> {
    let summary: any = {};
    await expect
      .poll(async () => {
        summary = await this.api("/api/summary" + query);
        const status = await this.api("/api/sync/status");
        return summary.player !== undefined && status.cache_count === status.db_count;
      })
      .toBe(true);
    return summary;
  }

  // Marks onboarding as done, as the first-run flow's last step does.
  async completeOnboarding(): Promise<void> {
    await this.api("/api/onboarding/complete", { method: "POST" });
  }

  // Generates `hands` hands with `seed` (each seed other hands), played in `currency`, and
  // imports them into this server's database with feltwise-cli, as a program beside the server
  // would.
  importHands(seed: number, hands: number, currency = "USD"): void {
    const out = mkdtempSync(join(tmpdir(), "feltwise-web-hh-"));
    try {
      generateHands(out, seed, hands);
      if (currency !== "USD") restateCurrency(out, currency);
      mkdirSync(join(this.home, ".feltwise"), { recursive: true, mode: 0o700 });
      execFileSync(kCliBin, ["import", "--db", this.dbPath, out]);
    } finally {
      rmSync(out, { recursive: true, force: true });
    }
  }

  async dispose(): Promise<void> {
    await this.stop();
    rmSync(this.home, { recursive: true, force: true });
  }
}

// Writes `hands` hand histories generated with `seed` (hero "Hero", two tables) into the folder
// `out` with feltwise-cli, and answers how many hands it wrote.
export function generateHands(out: string, seed: number, hands: number): number {
  const printed = execFileSync(
    kCliBin,
    ["gen", "--seed", String(seed), "--hands", String(hands), "--tables", "2", "--out", out],
    { encoding: "utf8" },
  );
  return (JSON.parse(printed) as { hands: number }).hands;
}

// Rewrites the stakes of every hand header in the files of `folder` from USD to `currency`
// ("($0.05/$0.10 USD)" → "($0.05/$0.10 EUR)"); the amounts keep their "$", as the client
// writes them.
function restateCurrency(folder: string, currency: string): void {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    const text = readFileSync(path, "utf8");
    writeFileSync(
      path,
      text.replace(/(PokerStars .*Hand #\d+: .*\(\S+\/\S+) USD\)/g, `$1 ${currency})`),
    );
  }
}

// An AI provider on loopback: answers the chat-completions form (Z.AI, xAI) and the Anthropic
// messages form with `reply`, and keeps the JSON body of every request. `env()` points a
// server's providers here, with test keys.
export class FakeProvider {
  reply = "";
  readonly requests: { path: string; body: any }[] = [];
  private readonly server: Server;

  private constructor(server: Server) {
    this.server = server;
  }

  static async start(): Promise<FakeProvider> {
    const server = createHttpServer();
    const fake = new FakeProvider(server);
    server.on("request", (req, res) => {
      const chunks: Buffer[] = [];
      req.on("data", (chunk: Buffer) => chunks.push(chunk));
      req.on("end", () => {
        const path = req.url ?? "";
        fake.requests.push({ path, body: JSON.parse(Buffer.concat(chunks).toString() || "null") });
        const answer = path.endsWith("/v1/messages")
          ? {
              content: [{ type: "text", text: fake.reply }],
              usage: { input_tokens: 90, output_tokens: 12 },
            }
          : {
              choices: [{ message: { role: "assistant", content: fake.reply } }],
              usage: { prompt_tokens: 90, completion_tokens: 12, total_tokens: 102 },
            };
        res.writeHead(200, { "Content-Type": "application/json" });
        res.end(JSON.stringify(answer));
      });
    });
    await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
    return fake;
  }

  get url(): string {
    const address = this.server.address();
    return `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;
  }

  env(): Record<string, string> {
    return {
      FELTWISE_ANTHROPIC_BASE_URL: this.url,
      FELTWISE_ZAI_BASE_URL: this.url,
      FELTWISE_XAI_BASE_URL: this.url,
      ANTHROPIC_API_KEY: "test-anthropic",
      ZAI_API_KEY: "test-zai",
      XAI_API_KEY: "test-xai",
    };
  }

  async stop(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise((done) => this.server.close(done));
  }
}

// Saves screenshots of the page as it is now, at each of the shot sizes, to build/web-shots/.
export async function shoot(page: Page, name: string): Promise<void> {
  mkdirSync(kShotsDir, { recursive: true });
  const before = page.viewportSize();
  for (const size of kShotSizes) {
    await page.setViewportSize(size);
    await page.screenshot({ path: join(kShotsDir, `${name}-${size.width}x${size.height}.png`) });
  }
  if (before) await page.setViewportSize(before);
}

// Walks the first-run flow from its start the shortest way without a folder: the screen name
// `name`, "Skip for now", the first choice of each question, and "Enter Feltwise →".
export async function onboardWithoutFolder(page: Page, name = "Hero"): Promise<void> {
  await page.getByRole("textbox", { name: "Screen name" }).fill(name);
  await page.getByRole("button", { name: "Continue →" }).click();
  await page.getByRole("button", { name: "Skip for now — I'll set this up later" }).click();
  await answerQuestions(page);
  await page.getByRole("button", { name: "Enter Feltwise →" }).click();
}

// Answers the first-run flow's three questions, each with its first choice.
export async function answerQuestions(page: Page): Promise<void> {
  for (const heading of [
    "Do you know what VPIP and PFR mean?",
    "Are you familiar with GTO concepts?",
    "Have you used a HUD before?",
  ]) {
    await expect(page.getByRole("heading", { name: heading })).toBeVisible();
    await page.locator(".ob-choice").first().click();
  }
}

// Starts an HTTP server on a free loopback port that answers every request with the HTML page
// `html`: a page of another origin than the test's feltwise-server.
export async function servePage(html: string): Promise<{ url: string; stop: () => Promise<void> }> {
  const server = createHttpServer((_, res) => {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(html);
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  return {
    url: `http://127.0.0.1:${port}`,
    stop: async () => {
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
    },
  };
}

// The problems a page of the test's browser context reports: script errors that nothing
// caught, and requests or resources its content security policy refused.
function watchProblems(page: Page, problems: string[]): void {
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (/Content Security Policy/i.test(message.text())) problems.push(message.text());
  });
}

export const test = base.extend<{ feltwise: FeltwiseServer; pageProblems: string[] }>({
  feltwise: async ({}, use) => {
    const server = new FeltwiseServer(await freePort());
    try {
      await use(server);
    } finally {
      await server.dispose();
    }
  },
  // Fails every test whose pages threw an uncaught error or broke their content security
  // policy, once the test's own steps are done.
  pageProblems: [
    async ({ context }, use) => {
      const problems: string[] = [];
      context.pages().forEach((page) => watchProblems(page, problems));
      context.on("page", (page) => watchProblems(page, problems));
      await use(problems);
      expect(problems, "page errors and content security policy violations").toEqual([]);
    },
    { auto: true },
  ],
});

export { expect };

// Imports `hands` hands generated with `seed` (hero "Hero", two tables) into the database of
// `feltwise` after `restate` rewrote each file's text (given its file name), so that tables can
// have games or stakes of their own.
export function importRestated(
  feltwise: FeltwiseServer,
  seed: number,
  hands: number,
  restate: (text: string, file: string) => string,
): void {
  const out = mkdtempSync(join(tmpdir(), "feltwise-web-hh-"));
  try {
    generateHands(out, seed, hands);
    for (const name of readdirSync(out)) {
      const path = join(out, name);
      writeFileSync(path, restate(readFileSync(path, "utf8"), name));
    }
    mkdirSync(join(feltwise.home, ".feltwise"), { recursive: true, mode: 0o700 });
    execFileSync(kCliBin, ["import", "--db", feltwise.dbPath, out]);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// The folder of real hand histories beside the checkout: FELTWISE_CORPUS_DIR, else
// shared/corpus in the nearest folder above the repository that holds one.
export function corpusDir(): string {
  if (process.env.FELTWISE_CORPUS_DIR) return process.env.FELTWISE_CORPUS_DIR;
  for (let dir = kRepoDir; ;) {
    const candidate = join(dir, "shared", "corpus");
    if (existsSync(candidate)) return candidate;
    const up = dirname(dir);
    if (up === dir) throw new Error(`no shared/corpus above ${kRepoDir}`);
    dir = up;
  }
}

// Uploads the hand-history files at `paths` to the running server (POST /api/import), as the
// import screen does.
export async function uploadHands(server: FeltwiseServer, paths: string[]): Promise<void> {
  const form = new FormData();
  for (const path of paths) form.append("files", new Blob([readFileSync(path)]), basename(path));
  const response = await fetch(`${server.url}/api/import`, { method: "POST", body: form });
  expect(response.ok).toBe(true);
}

// Imports the hand histories in `folder` into the database of `server` with feltwise-cli.
export function importFolder(server: FeltwiseServer, folder: string): void {
  mkdirSync(join(server.home, ".feltwise"), { recursive: true, mode: 0o700 });
  execFileSync(kCliBin, ["import", "--db", server.dbPath, folder]);
}

// Holds the replies of `provider` from now on: each request is answered only once `release()`
// is called (then every held one, in order, and the later ones at once). `held()` counts the
// requests waiting.
export function holdReplies(provider: FakeProvider): { release(): void; held(): number } {
  const server = (provider as unknown as { server: Server }).server;
  const answer = server.listeners("request") as ((req: unknown, res: unknown) => void)[];
  const waiting: (() => void)[] = [];
  let released = false;
  server.removeAllListeners("request");
  server.on("request", (req, res) => {
    const reply = () => answer.forEach((listener) => listener(req, res));
    if (released) reply();
    else waiting.push(reply);
  });
  return {
    release() {
      released = true;
      waiting.splice(0).forEach((reply) => reply());
    },
    held: () => waiting.length,
  };
}
