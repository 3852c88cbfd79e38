"""A headless Chromium driven over the DevTools protocol, standard library only.

The browser talks through its --remote-debugging-pipe: JSON messages, each
ended by a NUL byte, on file descriptors 3 (to the browser) and 4 (from it).
It starts with an English locale and a new empty profile, so that nothing
of this machine's language or of an earlier run decides how it reads a page.
"""
import fcntl
import json
import select
import os
import shutil
import subprocess
import tempfile
import time

CHROMIUM_NAMES = ("chromium", "chromium-browser", "google-chrome")


def chromium_path():
    for name in CHROMIUM_NAMES:
        path = shutil.which(name)
        if path:
            return path
    return None


class Chromium:
    def __init__(self, prefix_cmd=None, lang="en-US", extra_args=()):
        exe = chromium_path()
        if exe is None:
            raise RuntimeError("chromium is not installed (apt-get install -y chromium)")
        self.profile = tempfile.mkdtemp(prefix="ft-chromium-")
        self.downloads = tempfile.mkdtemp(prefix="ft-downloads-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        args = list(prefix_cmd or []) + [
            exe, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", "--user-data-dir=" + self.profile, "--lang=" + lang,
            "--remote-debugging-pipe"] + list(extra_args) + ["about:blank"]
        env = dict(os.environ)
        # The language comes from --lang and LANGUAGE; the C.UTF-8 locale (always
        # present, unlike en_US.UTF-8) gives a UTF-8 file system for saved names.
        env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "LANGUAGE": lang.replace("-", "_")})
        # The browser's own chatter goes to a file: a pipe that nobody reads
        # would fill up and stall it.
        self._log = tempfile.TemporaryFile()

        def hand_over_pipes():
            # Moved out of the way first, so that neither end lands on the
            # other's target descriptor.
            reading = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=self._log,
                                     stderr=self._log, preexec_fn=hand_over_pipes, pass_fds=(3, 4),
                                     start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._buffer = b""
        self.events = []
        self.session = None
        self.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads,
                  eventsEnabled=True)
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.call("Page.enable", session=True)

    # --- protocol ---------------------------------------------------------

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]

    def _receive(self, timeout):
        deadline = time.time() + timeout
        while b"\0" not in self._buffer:
            if time.time() > deadline:
                raise TimeoutError("no message from the browser")
            ready, _, _ = select.select([self._from_browser], [], [], max(0.0, deadline - time.time()))
            if ready:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser ended")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=False, timeout=60, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        self._send(message)
        while True:
            reply = self._receive(timeout)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError("%s failed: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method, timeout=60, match=lambda params: True):
        deadline = time.time() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method and match(event.get("params", {})):
                    del self.events[i]
                    return event["params"]
            remaining = deadline - time.time()
            if remaining <= 0:
                raise TimeoutError("no %s event" % method)
            self.events.append(self._receive(remaining))

    # --- what a user does -------------------------------------------------

    def open(self, url, timeout=60):
        self.events = [e for e in self.events if e.get("method") != "Page.loadEventFired"]
        self.call("Page.navigate", session=True, url=url)
        self.wait_event("Page.loadEventFired", timeout)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def screenshot(self, path):
        import base64
        data = self.call("Page.captureScreenshot", session=True, format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def click_and_download(self, link_index, timeout=600, selector="a"):
        """Clicks the page's link number `link_index` (of those `selector`
        finds) and waits until the browser has saved what it fetched;
        returns the saved file's path."""
        self.evaluate("document.querySelectorAll('%s')[%d].click()" % (selector, link_index))
        begin = self.wait_event("Browser.downloadWillBegin", 60)
        guid = begin["guid"]
        done = self.wait_event("Browser.downloadProgress", timeout,
                               lambda p: p.get("guid") == guid and p.get("state") in ("completed", "canceled"))
        if done["state"] != "completed":
            raise RuntimeError("download of %r was cancelled" % begin.get("suggestedFilename"))
        path = os.path.join(self.downloads, begin["suggestedFilename"])
        # The browser renames its temporary file to the final name right after
        # it reports completion.
        deadline = time.time() + 30
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.1)
        return path

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, 9)
            self.proc.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
