// The first-run flow shown instead of the frame until the user has finished onboarding: the
// splash, the screen name, the hand-history folder, three calibration questions, the saved
// profile, the coach's first read and the handover (or, without a folder, what to do next).
// Ends by telling the server that onboarding is complete and handing over to the frame.
// Runs on the page's one thread; all its state lives in this component.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { postJson, request, useApi, useAsync } from "../frame/api";
import { askFlag, bridgeOf, pickFolder, type BridgeHost } from "../lib/bridge";
import {
  folderCheckError,
  kCoachQuestion,
  kFirstReadTimeoutMs,
  kInitialSkill,
  parseScreens,
  profileBody,
  progressDots,
  skillAfterGto,
  skillAfterVpip,
  stepAfterQuestions,
  type DetectedScreen,
  type SkillLevel,
} from "../lib/onboarding";
import { usePlatform } from "../frame/platform";
import {
  FirstReadStep,
  FolderStep,
  GtoStep,
  HandoverStep,
  HudStep,
  NameStep,
  NoFolderStep,
  ProgressDots,
  SplashStep,
  VpipStep,
} from "./steps";

export type Step = 0 | 1 | 2 | 3 | 4 | 5 | 7 | 8 | 9;

// How long the splash stays before the screen-name step.
export const kSplashMs = 2200;
const kPickerTitle = "Select your PokerStars Hand History folder";

interface Props {
  onEnter: () => void;
}

// The coach's answer to the first-read question, or null after an error, a timeout or an
// answer without text.
async function askFirstRead(): Promise<string | null> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), kFirstReadTimeoutMs);
  try {
    const body = (await postJson(
      "/api/coach",
      { question: kCoachQuestion, deep: false, history: [] },
      { signal: abort.signal },
    )) as { answer?: unknown } | null;
    return typeof body?.answer === "string" ? body.answer : null;
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

export function Onboarding({ onEnter }: Props) {
  const host = window as unknown as BridgeHost;
  const bridge = bridgeOf(host);
  const [step, setStep] = useState<Step>(0);
  const platform = usePlatform(bridge);
  const detected = useApi<unknown>("/api/onboarding/detect-screens");
  const screens = useMemo(() => parseScreens(detected.data), [detected.data]);
  const [name, setName] = useState("");
  const [folder, setFolder] = useState("");
  const [detectedFolder, setDetectedFolder] = useState("");
  const [typedFolder, setTypedFolder] = useState("");
  const [folderError, setFolderError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const [skill, setSkill] = useState<SkillLevel>(kInitialSkill);
  // Asked once the first-read step is reached; kept for the rest of the flow.
  const [asked, setAsked] = useState(false);
  const read = useAsync<string | null>(asked ? "first-read" : null, askFirstRead);
  const [permission, setPermission] = useState<boolean | null>(null);
  const [permissionRequested, setPermissionRequested] = useState(false);
  const [entering, setEntering] = useState(false);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    const splash = setTimeout(() => setStep((s) => (s === 0 ? 1 : s)), kSplashMs);
    void askFlag(bridge, "screen_permission_status").then((granted) => {
      if (live.current) setPermission(granted);
    });
    return () => {
      live.current = false;
      clearTimeout(splash);
    };
  }, []);

  useEffect(() => {
    if (step === 7) setAsked(true);
  }, [step]);

  const chooseScreen = (screen: DetectedScreen) => {
    setName(screen.screen);
    setFolder(screen.folder);
    setStep(3);
  };

  const submitName = async () => {
    const typed = name.trim();
    if (!typed) return;
    try {
      const body = (await request(
        "/api/onboarding/detect-folder?name=" + encodeURIComponent(typed),
      )) as { folder?: unknown } | null;
      const found = typeof body?.folder === "string" ? body.folder : "";
      if (live.current) setDetectedFolder(found);
    } catch {
      // Without an answer the user enters the folder by hand.
    }
    if (live.current) setStep(2);
  };

  const takeFolder = (path: string) => {
    setFolder(path);
    setFolderError(null);
    setStep(3);
  };

  const checkFolder = async (path: string) => {
    const trimmed = path.trim();
    setChecking(true);
    setFolderError(null);
    let result: { exists: boolean } | "failed";
    try {
      const body = (await postJson("/api/onboarding/check-folder", { path: trimmed })) as {
        exists?: unknown;
      } | null;
      result = { exists: body?.exists === true };
    } catch {
      result = "failed";
    }
    if (!live.current) return;
    setChecking(false);
    const error = folderCheckError(result);
    if (error === null) takeFolder(trimmed);
    else setFolderError(error);
  };

  const browse = async () => {
    const chosen = await pickFolder(bridge, kPickerTitle);
    if (chosen && live.current) {
      setTypedFolder(chosen);
      await checkFolder(chosen);
    }
  };

  const finishQuestions = async () => {
    const next = stepAfterQuestions(folder);
    if (next === 7) {
      try {
        await postJson("/api/onboarding", profileBody(name, skill, folder));
      } catch {
        // The completion call at the end still marks the user as onboarded.
      }
    }
    if (live.current) setStep(next);
  };

  const enter = async () => {
    setEntering(true);
    try {
      await postJson("/api/onboarding/complete");
    } catch {
      // Entering the app does not depend on the server taking note of it.
    }
    onEnter();
  };

  const requestPermission = async () => {
    setPermissionRequested(true);
    await askFlag(bridge, "request_screen_permission");
  };

  let body;
  switch (step) {
    case 0:
      body = <SplashStep />;
      break;
    case 1:
      body = (
        <NameStep
          platform={platform}
          screens={screens}
          name={name}
          onName={setName}
          onChoose={chooseScreen}
          onSubmit={submitName}
        />
      );
      break;
    case 2:
      body = (
        <FolderStep
          platform={platform}
          name={name}
          detected={detectedFolder}
          typed={typedFolder}
          error={folderError}
          checking={checking}
          canBrowse={bridge !== null}
          onTyped={setTypedFolder}
          onTake={takeFolder}
          onForget={() => setDetectedFolder("")}
          onCheck={() => checkFolder(typedFolder)}
          onBrowse={browse}
          onSkip={() => takeFolder("")}
        />
      );
      break;
    case 3:
      body = (
        <VpipStep
          onAnswer={(answer) => {
            setSkill(skillAfterVpip(answer, skill));
            setStep(4);
          }}
        />
      );
      break;
    case 4:
      body = (
        <GtoStep
          onAnswer={(answer) => {
            setSkill(skillAfterGto(answer, skill));
            setStep(5);
          }}
        />
      );
      break;
    case 5:
      body = <HudStep onAnswer={finishQuestions} />;
      break;
    case 7:
      body = (
        <FirstReadStep
          loading={read.loading}
          answer={read.data ?? null}
          onContinue={() => setStep(8)}
        />
      );
      break;
    case 8:
      body = (
        <HandoverStep
          platform={platform}
          name={name}
          permission={permission}
          requested={permissionRequested}
          entering={entering}
          onRequest={requestPermission}
          onSkipPermission={() => setPermission(null)}
          onEnter={enter}
        />
      );
      break;
    case 9:
      body = <NoFolderStep entering={entering} onEnter={enter} />;
      break;
  }

  const dots = progressDots(step);
  return (
    <main class="onboarding" data-testid="onboarding" data-step={step}>
      <div class="ob-step" key={step}>
        {body}
      </div>
      {dots && <ProgressDots dots={dots} />}
    </main>
  );
}
