#!/usr/bin/python3
"""The browser as a screen reader sees it.

Starts a virtual display, a private session bus and the accessibility bus,
then the built browser on a small real catalogue, and reads its accessible
tree through AT-SPI (pyatspi) as assistive technology does: the content
band and its tree, the About box's links (Press opens the address, Enter on a
focused link too, a link that cannot be opened raises an alert), the disc
property sheet's pages and cover picture, and the Options page (a named
element list, a colour button that tells its colour, the colour pop-up's
cells as buttons named by colour).

The desktop's opener is a stand-in that records the addresses it is given.
Every process started here is ended when the test ends, also on failure or
when the driver itself is killed.

usage: atspi_test.py BIN_DIR LIB_DIR
Exit status 0 passed, 1 failed, 77 skipped (a needed program is missing).
"""

import ctypes
import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
DEADLINE = 20  # seconds to wait for any one thing to appear


def skip(why):
    print("skipped:", why)
    sys.exit(SKIP)


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what)


def wait_for(what, probe, timeout=DEADLINE):
    """Polls probe() until it gives something true; returns it."""
    end = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.1)


def child_setup():
    # Children end with the driver even when it is killed outright, and take
    # SIGTERM again (the driver holds it back while it starts them).
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTERM})


class Session:
    """The processes of one run: each in a process group of its own, so that
    what it starts (the accessibility bus's daemons) ends with it."""

    def __init__(self):
        self.children = []

    def start(self, args, **kwargs):
        # A SIGTERM between the fork and the bookkeeping would leave a child
        # unknown to stop(): hold it back until the child is on the list.
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
        try:
            child = subprocess.Popen(args, start_new_session=True, preexec_fn=child_setup, **kwargs)
            self.children.append(child)
        finally:
            signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTERM})
        return child

    def stop(self):
        for child in reversed(self.children):
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(child.pid, sig)
                except ProcessLookupError:
                    break
                if self._group_ends(child, timeout=3):
                    break

    @staticmethod
    def _group_ends(child, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            child.poll()  # a leader that has ended but is not reaped still counts
            try:
                os.killpg(child.pid, 0)
            except ProcessLookupError:
                return True
            time.sleep(0.05)
        return False


def start_display(session):
    read_end, write_end = os.pipe()
    session.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                  pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        skip("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number


def start_session_bus(session):
    bus = session.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        raise Failure("the session bus did not start")
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address


def make_catalogue(bin_dir, lib_dir, path):
    def run(*args):
        subprocess.run([os.path.join(bin_dir, args[0])] + list(args[1:]), check=True,
                       stdout=subprocess.DEVNULL)
    run("regsvr", os.path.join(lib_dir, "librekka.so"))
    run("rekkatool", "create", path)
    for disc, artist, title in (("1502fb03", "The Examples", "First Light"),
                                ("2a03b204", "Sample Quartet", "Second Thoughts")):
        run("rekkatool", "put", path, disc, "Artist", artist)
        run("rekkatool", "put", path, disc, "Title", title)
        run("rekkatool", "put", path, disc, "TrackCount", "2", "--int")
    # The content band is shown at start.
    run("regtool", "--dword", "set", r"HKCU\Software\Vantrel\Rekka\Layout", "ShowContent", "1")


class Opener:
    """A stand-in xdg-open on PATH that records each address it is given."""

    def __init__(self, work):
        self.bin = os.path.join(work, "bin")
        self.record = os.path.join(work, "opened.txt")
        os.makedirs(self.bin)
        os.environ["PATH"] = self.bin + os.pathsep + os.environ["PATH"]
        self.answer(0)

    def answer(self, exit_code):
        script = os.path.join(self.bin, "xdg-open")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\nexit %d\n' % (self.record, exit_code))
        os.chmod(script, 0o755)

    def opened(self):
        try:
            with open(self.record) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []


# --- reading the accessible tree -------------------------------------------

def walk(node, depth=0):
    if node is None or depth > 25:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def find(root, role, name=None):
    for node in walk(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def find_all(root, role):
    return [node for node in walk(root) if node.getRoleName() == role]


def top_window(app, role, name):
    for window in app:
        if window is not None and window.getRoleName() == role and window.name == name:
            return window
    return None


def actions(node):
    action = node.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def do(pyatspi, node, name, answers=True):
    """Runs a named action. A Qt menu item or button that opens a modal
    window answers only when the window closes: then do not wait."""
    from gi.repository import Atspi
    action = node.queryAction()
    index = [action.getName(i) for i in range(action.nActions)].index(name)
    if answers:
        return action.doAction(index)
    Atspi.set_timeout(300, -1)
    try:
        action.doAction(index)
    except Exception:
        pass  # no answer while the modal window is open
    finally:
        Atspi.set_timeout(25000, -1)


class FocusWatch:
    """Collects what takes the focus, as a screen reader hears of it."""

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.sources = []
        self.listener = lambda event: self.sources.append(event.source) if event.detail1 else None
        pyatspi.Registry.registerEventListener(self.listener, "object:state-changed:focused")

    def find(self, role, name):
        while self.context.iteration(False):
            pass
        for source in self.sources:
            if source.getRoleName() == role and source.name == name:
                return source
        return None


def is_gone(pyatspi, node):
    try:
        return node.childCount <= 0 or node.getState().contains(pyatspi.STATE_DEFUNCT)
    except Exception:  # the window and its interface are gone
        return True


def has_state(pyatspi, node, state):
    return node.getState().contains(state)


# --- the checks -------------------------------------------------------------

def check_frame(pyatspi, app):
    frame = wait_for("the main window", lambda: top_window(app, "frame", "discs - Rekka Browser"))
    wait_for("the page view to be named after the disc's page",
             lambda: find(frame, "label", "The Examples: First Light"))
    check(True, "the page view is named after the page shown")
    band = wait_for("the content band", lambda: find(frame, "panel", "Content"))
    check(find(band, "push button", "Hide Content") is not None, "the band's hide button is named")
    check(find(band, "tree", "Content") is not None, "the content tree is named after its band")
    check(not [n for n in walk(frame) if n.getRoleName() == "unknown"], "no control of the frame is 'unknown'")
    return frame


def open_about(pyatspi, app, frame):
    do(pyatspi, find(frame, "menu item", "About..."), "Press", answers=False)
    return wait_for("the About box", lambda: top_window(app, "dialog", "About Tunebay"))


def check_about_links(pyatspi, app, frame, opener, xdotool):
    about = open_about(pyatspi, app, frame)
    links = find_all(about, "link")
    names = [link.name for link in links]
    check(names == ["tunebay@vantrel.example", "Tunebay home page", "CDDB Project home page",
                    "International Lyrics Server home page"], "the About box shows four links: %s" % names)
    for link in links:
        check("Press" in actions(link), "link %r has a Press action" % link.name)
        check(link.description.startswith(("mailto:", "https://")), "link %r tells its address" % link.name)

    home = links[1]
    check(not has_state(pyatspi, home, pyatspi.STATE_VISITED), "the home page link is not visited yet")
    do(pyatspi, home, "Press")
    wait_for("the home page to be opened", lambda: opener.opened() == [home.description])
    check(True, "Press on the link opened %s" % home.description)
    wait_for("the link to show as visited", lambda: has_state(pyatspi, home, pyatspi.STATE_VISITED))

    # Enter on the focused link, typed on the display.
    cddb = links[2]
    cddb.queryComponent().grabFocus()
    wait_for("the CDDB link to take the focus", lambda: has_state(pyatspi, cddb, pyatspi.STATE_FOCUSED))
    subprocess.run([xdotool, "key", "Return"], check=True)
    wait_for("Enter to open the CDDB page", lambda: opener.opened()[-1:] == [cddb.description])
    check(True, "Enter on the focused link opened %s" % cddb.description)
    check(top_window(app, "dialog", "About Tunebay") is not None, "Enter on the link left the About box open")

    # A link the desktop cannot open: an alert explains it, the link stays unvisited.
    opener.answer(3)
    lyrics = links[3]
    do(pyatspi, lyrics, "Press")
    alert = wait_for("the link error alert",
                     lambda: next((w for w in app if w is not None and w.getRoleName() == "alert"), None))
    texts = [n.name for n in walk(alert) if n.getRoleName() == "label"]
    check(any(t.startswith("Can't open link:") for t in texts), "the alert says why: %s" % texts)
    check(not has_state(pyatspi, lyrics, pyatspi.STATE_VISITED), "the failed link stays unvisited")
    do(pyatspi, find(alert, "push button", "OK"), "Press")
    wait_for("the alert to close", lambda: not any(w is not None and w.getRoleName() == "alert" for w in app))
    opener.answer(0)
    do(pyatspi, find(about, "push button", "OK"), "Press")
    wait_for("the About box to close", lambda: top_window(app, "dialog", "About Tunebay") is None)


def check_disc_sheet(pyatspi, app, frame):
    do(pyatspi, find(frame, "push button", "Properties"), "Press", answers=False)
    sheet = wait_for("the disc's property sheet", lambda: top_window(app, "dialog", "CD Properties"))
    pages = [n.name for n in walk(sheet) if n.getRoleName() == "panel" and n.parent.getRoleName() == "layered pane"]
    check(pages == ["General", "Recording", "Comments", "Cover", "Status"], "the pages are panels named %s" % pages)
    cover = find(sheet, "image", "Cover")
    check(cover is not None and cover.description == "(no image)", "the cover is an image that says it has none")
    do(pyatspi, find(sheet, "push button", "Cancel"), "Press")
    wait_for("the sheet to close", lambda: top_window(app, "dialog", "CD Properties") is None)


def check_options(pyatspi, app, frame):
    do(pyatspi, find(frame, "menu item", "Options..."), "Press", answers=False)
    options = wait_for("the Options sheet", lambda: top_window(app, "dialog", "Options"))
    check(find(options, "panel", "General") is not None, "the General page is a panel named General")
    elements = find(options, "list", "Element")
    check(elements is not None, "the element list is named Element")
    check([item.name for item in elements] == ["Active caption (Left)", "Active caption (Right)",
                                               "Inactive caption (Left)", "Inactive caption (Right)"],
          "the element list holds the four captions")
    colour = find(options, "push button", "Color")
    check(colour is not None and colour.description == "Black (0, 0, 0)", "the colour button tells its colour")

    # Qt leaves pop-up windows out of the application's children: a screen
    # reader meets the pop-up as the object that takes the focus.
    focused = FocusWatch(pyatspi)
    do(pyatspi, colour, "Press")
    popup = wait_for("the colour pop-up to take the focus", lambda: focused.find("dialog", "Colors"))
    check(popup.childCount == 24 * 25 + 2, "the pop-up has 600 cells and two buttons")
    cells = list(popup)
    check(all(cell.getRoleName() == "push button" for cell in cells), "every cell is a button")
    check((cells[0].name, cells[23].name, cells[-2].name, cells[-1].name) ==
          ("White (255, 255, 255)", "Black (0, 0, 0)", "More...", "Default"), "cells are named by colour")
    check(has_state(pyatspi, cells[23], pyatspi.STATE_CHECKED), "the current colour's cell is checked")
    yellow = next(cell for cell in cells if cell.name == "Yellow (255, 255, 0)")
    do(pyatspi, yellow, "Press")
    wait_for("the colour button to take yellow", lambda: colour.description == "Yellow (255, 255, 0)")
    check(is_gone(pyatspi, popup), "the pop-up closed")
    do(pyatspi, find(options, "push button", "Cancel"), "Press")
    wait_for("the Options sheet to close", lambda: top_window(app, "dialog", "Options") is None)


def run(bin_dir, lib_dir, work, session):
    try:
        start_display(session)
        home = os.path.join(work, "home")
        runtime = os.path.join(work, "run")
        for folder in (home, runtime, os.path.join(work, "config")):
            os.makedirs(folder)
        os.chmod(runtime, 0o700)
        os.environ.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                          VANTREL_CONFIG_DIR=os.path.join(work, "config"), QT_QPA_PLATFORM="xcb",
                          QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        start_session_bus(session)
        session.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        catalogue = os.path.join(work, "discs.rkc")
        make_catalogue(bin_dir, lib_dir, catalogue)
        opener = Opener(work)
        log = open(os.path.join(work, "browser.log"), "w")
        # Started on a disc's page, as the player asks for one.
        page = "rekka:%s?disc=1502fb03" % catalogue
        browser = session.start([os.path.join(bin_dir, "rekkaapp"), page], stdout=log, stderr=log)

        import pyatspi  # after the buses are there: it connects on import
        app = wait_for("the browser on the accessibility bus",
                       lambda: next((a for a in pyatspi.Registry.getDesktop(0)
                                     if a is not None and a.name == "Rekka"), None))
        frame = check_frame(pyatspi, app)
        check_about_links(pyatspi, app, frame, opener, shutil.which("xdotool"))
        check_disc_sheet(pyatspi, app, frame)
        check_options(pyatspi, app, frame)
        check(browser.poll() is None, "the browser is still running")
        return 0
    except (Failure, subprocess.CalledProcessError) as failure:
        print("FAIL:", failure)
        log_path = os.path.join(work, "browser.log")
        if os.path.exists(log_path):
            sys.stdout.write(open(log_path).read())
        return 1
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        session.stop()


def remove_folder(path):
    # A bus going away may still take its socket out of the runtime folder.
    for _ in range(50):
        shutil.rmtree(path, ignore_errors=True)
        if not os.path.exists(path):
            return
        time.sleep(0.1)
    print("note: could not remove", path)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "dbus-daemon", "xdotool"):
        if shutil.which(tool) is None:
            skip(tool + " is not installed")
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        skip("at-spi2-core is not installed")
    if importlib.util.find_spec("pyatspi") is None:
        skip("python3-pyatspi is not installed")
    work = tempfile.mkdtemp(prefix="rekkaapp-atspi-")
    session = Session()

    def ended_from_outside(*_):
        # ctest's timeout. Cleaned up here and now: an exception raised from
        # a handler that runs inside the accessibility library's wait would
        # end the interpreter without its finally blocks.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        session.stop()
        remove_folder(work)
        os._exit(1)

    signal.signal(signal.SIGTERM, ended_from_outside)
    try:
        return run(sys.argv[1], sys.argv[2], work, session)
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)  # let nothing cut the cleaning short
        remove_folder(work)


if __name__ == "__main__":
    sys.exit(main())
