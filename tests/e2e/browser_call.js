// A caller in a real browser: headless Chromium (found on PATH, or in
// QV_CHROMIUM) opens the web line's page, and through the DevTools protocol
// this script types into the page's terminal as a person would (the text
// arrives as typed input, Enter as a key press), reads the terminal's buffer
// and takes a screenshot.  It enrols a new user, reads the main menu, keeps
// the screenshot, and logs off.
//
//   node browser_call.js URL SCREENSHOT.png NAME PASSWORD
//
// Prints the main menu's screen; exits 0 when the whole call went as it
// should, 1 (saying where) when not.  Every wait is bounded.
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const CDP = require("chrome-remote-interface");

const [url, shot, name, password] = process.argv.slice(2);
const kPromptMs = 15000;

function chromium() {
  if (process.env.QV_CHROMIUM) return process.env.QV_CHROMIUM;
  for (const exe of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", "command -v " + exe]).toString().trim();
    } catch (e) { /* not this one */ }
  }
  throw new Error("no chromium on PATH");
}

// Chromium as the machine lets it run: no network of its own, a profile of
// its own, and without its sandbox only where it must (it will not start
// with one as root).
function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "qv-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--remote-debugging-port=0", "--window-size=1000,700", "about:blank"];
  if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
  // A process group of its own, so that its renderers end with it.
  const proc = spawn(chromium(), args, { stdio: ["ignore", "ignore", "pipe"], detached: true });
  return new Promise((resolve, reject) => {
    let err = "";
    const timer = setTimeout(() => reject(new Error("chromium did not start: " + err)), 20000);
    proc.stderr.on("data", (d) => {
      err += d.toString();
      const m = err.match(/DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve({ proc, port: Number(m[1]), profile });
      }
    });
    proc.on("exit", (code) => reject(new Error("chromium ended (" + code + "): " + err)));
  });
}

async function main() {
  const browser = await launch();
  let client;
  try {
    const target = (await CDP.List({ port: browser.port })).find((t) => t.type === "page");
    client = await CDP({ port: browser.port, target });
    const { Page, Runtime, Input } = client;
    await Page.enable();
    await Runtime.enable();
    const loaded = Page.loadEventFired();
    await Page.navigate({ url });
    await loaded;

    const evaluate = async (expr) => (await Runtime.evaluate({ expression: expr, returnByValue: true })).result.value;
    const screen = () => evaluate(`(() => {
        const t = window.qvTerm; if (!t) return "";
        const b = t.buffer.active, rows = [];
        for (let i = 0; i < t.rows; ++i) { const l = b.getLine(b.viewportY + i); rows.push(l ? l.translateToString(true) : ""); }
        return rows.join("\\n"); })()`);
    // Each prompt waits for its answer, so it is on the screen when looked for.
    const waitFor = async (text) => {
      const until = Date.now() + kPromptMs;
      for (;;) {
        if ((await screen()).includes(text)) return;
        if (Date.now() > until) throw new Error("no \"" + text + "\" on the screen:\n" + (await screen()));
        await new Promise((r) => setTimeout(r, 50));
      }
    };
    const type = (text) => Input.insertText({ text });
    const enter = async () => {
      const key = { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
      await Input.dispatchKeyEvent({ type: "keyDown", text: "\r", ...key });
      await Input.dispatchKeyEvent({ type: "keyUp", ...key });
    };
    await evaluate("window.qvTerm && window.qvTerm.focus(), true");

    const steps = [
      ["Your Name/Handle", "NEW", true],
      ["Enter complete Name or Handle :", name, true],
      ["Enter Password to use (15 chars max):", password, true],
      ["Re-enter your password for verification:", password, true],
      ["Enter your phone number in format 000-000-0000:", "555-123-4567", true],
      ["Enter your City and State:", "Springfield, XX", true],
      ["Graphics Mode #:", "1", true],
      ["Enter your comm program's type from the list above:", "2", true],
      ["Screen length in number of usable lines", "", true],
      ["Full Screen Message Editor (Enter)=yes?", "", true],
      ["Do you want HotKeys enabled (Enter)=yes?", "Y", true],
      ["More prompts (page prompts) displayed (Enter)=yes?", "", true],
      ["select a default Transfer Protocol (Enter)=yes?", "N", false],
      // The welcome screens wait to be read (the screen, then its pause).
      ["Welcome to the", "", false],
      ["Any key to continue....", " ", false],
      ["How this board works", "", false],
      ["Any key to continue....", " ", false],
      ["A word to new callers", "", false],
      ["Any key to continue....", " ", false],
      ["Check for new mail and bulletins (Enter)=yes?", "N", false],
      ["Command", "", false],
    ];
    for (const [prompt, keys, withEnter] of steps) {
      await waitFor(prompt);
      if (keys) await type(keys);
      if (withEnter) await enter();
    }
    await new Promise((r) => setTimeout(r, 300));  // the prompt's last characters
    const menu = await screen();
    console.log("--- the main menu, as the page's terminal shows it:\n" + menu + "\n---");
    const size = await evaluate("[window.qvTerm.cols, window.qvTerm.rows]");
    console.log("terminal " + size[0] + "x" + size[1]);
    const png = await Page.captureScreenshot({ format: "png" });
    fs.writeFileSync(shot, Buffer.from(png.data, "base64"));

    await type("G");
    await waitFor("Log off system");
    await enter();
    await waitFor("Thank you for calling");
    const until = Date.now() + kPromptMs;
    while (!(await evaluate("window.qvClosed === true"))) {
      if (Date.now() > until) throw new Error("the line did not hang up");
      await new Promise((r) => setTimeout(r, 50));
    }
    console.log("hung up");
  } finally {
    if (client) await client.close();
    // The whole group ends, and the profile goes once nothing writes to it.
    const ended = new Promise((r) => browser.proc.once("exit", r));
    try { process.kill(-browser.proc.pid, "SIGKILL"); } catch (e) { browser.proc.kill("SIGKILL"); }
    await Promise.race([ended, new Promise((r) => setTimeout(r, 5000))]);
    fs.rmSync(browser.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

const guard = setTimeout(() => { console.error("browser_call: took too long"); process.exit(1); }, 120000);
main().then(() => { clearTimeout(guard); process.exit(0); },
            (e) => { console.error("browser_call: " + e.message); process.exit(1); });
