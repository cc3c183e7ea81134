// The first-run flow's steps as views: each shows its texts and choices and reports the user's
// choice through its callbacks; the flow (Onboarding.tsx) keeps the state. Page thread only.
import type { ComponentChildren, Ref } from "preact";
import { useEffect, useRef } from "preact/hooks";
import {
  allSetHeading,
  canCheckFolder,
  firstReadText,
  handFilesText,
  kGtoAnswers,
  kVpipAnswers,
  shownScreens,
  type DetectedScreen,
  type Dot,
  type GtoAnswer,
  type VpipAnswer,
} from "../lib/onboarding";
import { exampleFolder, platformTexts, type Platform } from "../lib/platformTexts";
import { LogoMark } from "../widgets/LogoMark";

// A step's heading. It takes the keyboard focus when the step appears (unless `focus` is
// false), so that Tab continues from the new step's top.
function Heading({ children, focus = true }: { children: ComponentChildren; focus?: boolean }) {
  const ref = useFocusOnMount<HTMLHeadingElement>(focus);
  return (
    <h1 class="ob-heading" tabIndex={-1} ref={ref}>
      {children}
    </h1>
  );
}

// A ref whose element takes the keyboard focus when it first appears, if `focus` is true.
function useFocusOnMount<E extends HTMLElement>(focus = true) {
  const ref = useRef<E>(null);
  useEffect(() => {
    if (focus) ref.current?.focus();
  }, []);
  return ref;
}

function Hint({ children }: { children: ComponentChildren }) {
  return <p class="ob-hint">{children}</p>;
}

function Divider({ text }: { text: string }) {
  return (
    <div class="ob-divider" role="separator">
      <span>{text}</span>
    </div>
  );
}

function Icon({ children }: { children: string }) {
  return (
    <div class="ob-icon" aria-hidden="true">
      {children}
    </div>
  );
}

export function ProgressDots({ dots }: { dots: Dot[] }) {
  const done = dots.filter((d) => d !== "todo").length;
  return (
    <div
      class="ob-dots"
      data-testid="progress-dots"
      role="img"
      aria-label={`Step ${done} of ${dots.length}`}
    >
      {dots.map((dot, i) => (
        <span key={i} class={`ob-dot ob-dot-${dot}`} />
      ))}
    </div>
  );
}

export function SplashStep() {
  return (
    <div class="ob-splash">
      <LogoMark class="ob-logo" size={96} />
      <h1 class="ob-name">Feltwise</h1>
      <p class="ob-tagline">Your AI poker coach. Let's find your leaks.</p>
    </div>
  );
}

interface NameProps {
  platform: Platform;
  screens: DetectedScreen[];
  name: string;
  onName: (name: string) => void;
  onChoose: (screen: DetectedScreen) => void;
  onSubmit: () => void;
}

export function NameStep({ platform, screens, name, onName, onChoose, onSubmit }: NameProps) {
  const shown = shownScreens(screens);
  const field = useFocusOnMount<HTMLInputElement>(shown.length === 0);
  return (
    <>
      <Heading focus={shown.length > 0}>What's your screen name at the table?</Heading>
      <Hint>We'll look for hands where you're the hero.</Hint>
      {shown.length > 0 && (
        <>
          <p class="ob-found">{platformTexts(platform).foundScreens}</p>
          <div class="ob-choices">
            {shown.map((screen) => (
              <button
                type="button"
                class="ob-choice ob-screen"
                key={screen.folder}
                onClick={() => onChoose(screen)}
              >
                <span class="ob-screen-name">{screen.screen}</span>
                {handFilesText(screen.hand_files) && (
                  <span class="ob-screen-files">{handFilesText(screen.hand_files)}</span>
                )}
              </button>
            ))}
          </div>
          <Divider text="or type it" />
        </>
      )}
      <form
        class="ob-row"
        onSubmit={(e) => {
          e.preventDefault();
          onSubmit();
        }}
      >
        <input
          ref={field}
          class="ob-input"
          type="text"
          aria-label="Screen name"
          placeholder="e.g. FeltShark77"
          value={name}
          autoComplete="off"
          spellcheck={false}
          onInput={(e) => onName(e.currentTarget.value)}
        />
        <button type="submit" class="primary" disabled={!name.trim()}>
          Continue →
        </button>
      </form>
    </>
  );
}

interface FolderProps {
  platform: Platform;
  name: string;
  detected: string;
  typed: string;
  error: string | null;
  checking: boolean;
  canBrowse: boolean;
  onTyped: (path: string) => void;
  onTake: (path: string) => void;
  onForget: () => void;
  onCheck: () => void;
  onBrowse: () => void;
  onSkip: () => void;
}

export function FolderStep(props: FolderProps) {
  const texts = platformTexts(props.platform);
  const field = useRef<HTMLInputElement>(null);
  const hadDetected = useRef(props.detected !== "");
  useEffect(() => {
    // After "Enter manually" the path field takes the focus the vanished button had.
    if (hadDetected.current && !props.detected) field.current?.focus();
    hadDetected.current = props.detected !== "";
  }, [props.detected]);
  return (
    <>
      <Heading>Where does PokerStars save your hands?</Heading>
      <Hint>
        We'll watch this folder and auto-import every session. You'll never think about this again.
      </Hint>
      {props.detected ? (
        <>
          <p class="ob-found">✅ Found it:</p>
          <code class="ob-path">{props.detected}</code>
          <div class="ob-row">
            <button type="button" class="primary" onClick={() => props.onTake(props.detected)}>
              Use this folder
            </button>
            <button type="button" onClick={props.onForget}>
              Enter manually
            </button>
          </div>
        </>
      ) : (
        <>
          <p class="ob-text">{texts.folderIntro}</p>
          <code class="ob-path">{exampleFolder(props.platform, props.name)}</code>
          <p class="ob-tip">{texts.folderTip}</p>
          {props.canBrowse && (
            <>
              <button type="button" class="ob-choice" onClick={props.onBrowse}>
                📂 Browse for the folder…
              </button>
              <Divider text="or paste the path" />
            </>
          )}
          <form
            class="ob-row"
            onSubmit={(e) => {
              e.preventDefault();
              if (canCheckFolder(props.typed, props.checking)) props.onCheck();
            }}
          >
            <input
              ref={field}
              class="ob-input"
              type="text"
              aria-label="Hand history folder"
              placeholder="Paste the folder path here…"
              value={props.typed}
              autoComplete="off"
              spellcheck={false}
              onInput={(e) => props.onTyped(e.currentTarget.value)}
            />
            <button
              type="submit"
              class="primary"
              disabled={!canCheckFolder(props.typed, props.checking)}
            >
              {props.checking ? "Checking…" : "Use this folder"}
            </button>
          </form>
          {props.error && (
            <p class="ob-error" role="alert">
              {props.error}
            </p>
          )}
          <Divider text="or" />
          <button type="button" class="ob-link" onClick={props.onSkip}>
            Skip for now — I'll set this up later
          </button>
        </>
      )}
    </>
  );
}

interface QuestionProps<A> {
  heading: string;
  hint: string;
  choices: readonly { text: string; answer: A }[];
  onAnswer: (answer: A) => void;
}

function QuestionStep<A>({ heading, hint, choices, onAnswer }: QuestionProps<A>) {
  return (
    <>
      <Heading>{heading}</Heading>
      <Hint>{hint}</Hint>
      <div class="ob-choices">
        {choices.map((choice) => (
          <button
            type="button"
            class="ob-choice"
            key={choice.text}
            onClick={() => onAnswer(choice.answer)}
          >
            {choice.text}
          </button>
        ))}
      </div>
    </>
  );
}

export function VpipStep({ onAnswer }: { onAnswer: (answer: VpipAnswer) => void }) {
  return (
    <QuestionStep
      heading="Do you know what VPIP and PFR mean?"
      hint="This calibrates how your coach explains things."
      choices={kVpipAnswers}
      onAnswer={onAnswer}
    />
  );
}

export function GtoStep({ onAnswer }: { onAnswer: (answer: GtoAnswer) => void }) {
  return (
    <QuestionStep
      heading="Are you familiar with GTO concepts?"
      hint="Game Theory Optimal — the mathematical approach to poker strategy."
      choices={kGtoAnswers}
      onAnswer={onAnswer}
    />
  );
}

const kHudAnswers = [
  { text: "Yes — PokerTracker, Hold'em Manager or Hand2Note", answer: "yes" },
  { text: "No, this is my first", answer: "no" },
] as const;

export function HudStep({ onAnswer }: { onAnswer: () => void }) {
  return (
    <QuestionStep
      heading="Have you used a HUD before?"
      hint="Heads-Up Display — stats overlaid on the table while you play."
      choices={kHudAnswers}
      onAnswer={onAnswer}
    />
  );
}

interface FirstReadProps {
  loading: boolean;
  answer: string | null;
  onContinue: () => void;
}

export function FirstReadStep({ loading, answer, onContinue }: FirstReadProps) {
  return (
    <>
      <Icon>🤖</Icon>
      <Heading>Your coach's first read</Heading>
      <div class="ob-read" aria-live="polite" aria-busy={loading}>
        {loading ? (
          <>
            <span class="ob-typing" aria-hidden="true">
              <span />
              <span />
              <span />
            </span>
            <p class="ob-hint">Your coach is reading your stats…</p>
          </>
        ) : (
          <p class="ob-answer" data-testid="first-read">
            {firstReadText(answer)}
          </p>
        )}
      </div>
      {!loading && (
        <button type="button" class="primary" onClick={onContinue}>
          Continue
        </button>
      )}
    </>
  );
}

interface EnterProps {
  entering: boolean;
  onEnter: () => void;
  buttonRef?: Ref<HTMLButtonElement>;
}

function EnterButton({ entering, onEnter, buttonRef }: EnterProps) {
  return (
    <button
      type="button"
      class="primary ob-enter"
      disabled={entering}
      onClick={onEnter}
      ref={buttonRef}
    >
      Enter Feltwise →
    </button>
  );
}

interface HandoverProps {
  platform: Platform;
  name: string;
  permission: boolean | null;
  requested: boolean;
  entering: boolean;
  onRequest: () => void;
  onSkipPermission: () => void;
  onEnter: () => void;
}

const kNextItems = [
  ["🎴", "Play — PokerStars runs normally. We watch in the background."],
  ["📊", "After your session — we'll have a report card waiting. Grade, leaks, highlights."],
  ["🤖", "Anytime — ask your coach anything. It knows your game."],
] as const;

// The permission card's title after the request; it takes the focus of the vanished button.
function AlmostDoneTitle() {
  const ref = useFocusOnMount<HTMLHeadingElement>();
  return (
    <h2 class="ob-card-title" tabIndex={-1} ref={ref}>
      ✅ Almost done
    </h2>
  );
}

export function HandoverStep(props: HandoverProps) {
  const texts = platformTexts(props.platform);
  const enter = useRef<HTMLButtonElement>(null);
  const hadCard = useRef(props.permission === false);
  useEffect(() => {
    // Once the card is skipped, the focus moves on to entering the app.
    if (hadCard.current && props.permission !== false) enter.current?.focus();
    hadCard.current = props.permission === false;
  }, [props.permission]);
  return (
    <>
      <Icon>✨</Icon>
      <Heading>{allSetHeading(props.name)}</Heading>
      <p class="ob-text">Here's what happens next:</p>
      <ul class="ob-list">
        {kNextItems.map(([icon, text]) => (
          <li key={icon}>
            <span class="ob-list-icon" aria-hidden="true">
              {icon}
            </span>
            <span>{text}</span>
          </li>
        ))}
      </ul>
      {props.permission === false && (
        <section class="ob-card" data-testid="permission-card">
          {props.requested ? (
            <>
              <AlmostDoneTitle />
              <p>{texts.precisionAfter}</p>
            </>
          ) : (
            <>
              <h2 class="ob-card-title">🎯 One more thing — precise HUD positioning</h2>
              <p>{texts.precisionBody}</p>
              <div class="ob-row">
                <button type="button" class="primary" onClick={props.onRequest}>
                  Enable precise HUD
                </button>
                <button type="button" class="ob-link" onClick={props.onSkipPermission}>
                  Skip — HUD will use best-guess positioning
                </button>
              </div>
            </>
          )}
        </section>
      )}
      <p class="ob-hint">We'll let you know when your next session review is ready.</p>
      <EnterButton entering={props.entering} onEnter={props.onEnter} buttonRef={enter} />
    </>
  );
}

export function NoFolderStep({ entering, onEnter }: { entering: boolean; onEnter: () => void }) {
  return (
    <>
      <Icon>📂</Icon>
      <Heading>No hands found yet</Heading>
      <p class="ob-text">
        That's OK — Feltwise is ready and waiting. You just need to enable hand history saving in
        PokerStars.
      </p>
      <ol class="ob-steps">
        <li>Open PokerStars → Settings → Playing History</li>
        <li>
          Tick <strong>"Save My Hand History"</strong>
        </li>
        <li>Play a session — even 10 hands is enough to start</li>
        <li>Come back to Feltwise — we'll auto-import and build your stats</li>
      </ol>
      <p class="ob-hint">
        Then open Settings → Hand Sync to point Feltwise at your hand-history folder, or drop your
        hand files there. Your first session review follows from your first session.
      </p>
      <EnterButton entering={entering} onEnter={onEnter} />
    </>
  );
}
