# SPDX-License-Identifier: MIT
"""What a player does: the menus, the dialogs, the taps on each half, and the clock watched as it runs."""

from e2e_checks import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403


def open_menu(p, which):
    """Taps a menu-bar button ("NewGame" is the first, "Tools" the second) and waits for its popup."""
    before = p.shot()
    spans = menu_bar_buttons(p.menu_bar(before))
    check(len(spans) >= 3, "expected the two menu buttons and the pause button, found spans %r" % spans)
    left, right = spans[0 if which == "NewGame" else 1]
    bar_top = p.height - p.px(MENU_BAR_HEIGHT)
    p.tap((left + right) // 2, bar_top + p.px(MENU_BAR_HEIGHT) // 2)
    # The popup opens above the bar: the rows just above the bar change over the button.
    p.wait_shot(lambda img: img.crop(left, bar_top - 12, right, bar_top).data
                != before.crop(left, bar_top - 12, right, bar_top).data, 5, "the %s popup" % which)


def choose(p, which, mnemonic):
    """Chooses a menu item by its underlined letter, as the popup's keyboard handling allows."""
    log("menu %s, item %r" % (which, mnemonic))
    open_menu(p, which)
    p.keys(mnemonic)


def tap_pause(p):
    bar = p.menu_bar(p.shot())
    left, right = pause_button_span(bar)
    p.tap((left + right) // 2, p.height - p.px(MENU_BAR_HEIGHT) // 2)


def wait_dialog(p, timeout=5):
    img = p.wait_shot(lambda img: find_caption(img, p.px(TASKBAR_HEIGHT)), timeout, "a dialog's title bar")
    return find_caption(img, p.px(TASKBAR_HEIGHT)), img


def wait_no_dialog(p, timeout=5):
    p.wait_shot(lambda img: not find_caption(img, p.px(TASKBAR_HEIGHT)), timeout, "the dialog to close")


def tap_caption_ok(p, caption):
    """The caption's OK button stands left of the close box at the right end of the title bar."""
    left, top, right, bottom = caption
    p.tap(right - p.px(22) - p.px(14), (top + bottom) // 2)


def set_play_time(session, p, hours, minutes, via_caption_ok=True):
    """Opens "&Set play time", enters the time and confirms; the minutes field has the focus first."""
    choose(p, "Tools", "s")
    caption, _ = wait_dialog(p)
    p.keys("End", "BackSpace", "BackSpace", "BackSpace")
    p.type(str(minutes))
    p.keys("Tab", "End", "BackSpace", "BackSpace", "BackSpace")
    p.type(str(hours))
    if via_caption_ok:
        tap_caption_ok(p, caption)
    else:
        p.keys("Return")
    wait_no_dialog(p)


def new_setup_game(p):
    choose(p, "NewGame", "p")


class ClockWatch:
    """Screenshots the board continually and counts the changes of each side's time: the clock shows whole
    seconds, so each change is one second charged."""

    def __init__(self, p):
        self.p = p
        self.unseen = 0   # of the last watch: seconds that may have passed unseen between two shots
        self.longest = 0.0

    def sample(self):
        img = self.p.shot()
        state = {s: self.p.time_region(img, s).data for s in ("A", "B")}
        status = {s: self.p.status_region(img, s).data for s in ("A", "B")}
        return img, state, status

    def watch(self, seconds, stop=None):
        """Samples for `seconds` (or until `stop(img)` holds); returns the changes per side, the number of
        samples in which each side's status line differed from the one before, the last shot and the time."""
        changes = {"A": 0, "B": 0}
        status_changes = {"A": 0, "B": 0}
        begin = time.monotonic()
        img, state, status = self.sample()
        taken = time.monotonic()
        self.unseen, self.longest = 0, 0.0
        while time.monotonic() - begin < seconds:
            time.sleep(0.05)
            img2, state2, status2 = self.sample()
            # On a loaded machine shots may come more than a second apart, and a change can hide in between.
            now = time.monotonic()
            self.longest = max(self.longest, now - taken)
            self.unseen += int((now - taken) // 0.9)
            taken = now
            for s in ("A", "B"):
                if state2[s] != state[s]:
                    changes[s] += 1
                if status2[s] != status[s]:
                    status_changes[s] += 1
            img, state, status = img2, state2, status2
            if stop and stop(img):
                break
        return changes, status_changes, img, time.monotonic() - begin


def start_tap(p):
    """The start tap on side B's half. Side A's clock shows its full time in black until its first second
    is charged (1 to 1.25 s later): its '0' and ':' are learnt from that picture, in side A's colours, for
    recognising "0:00:00" at the end. Returns them and the moment of the tap."""
    b = p.half("B")
    tapped = time.monotonic()
    p.tap(p.width // 2, (b[1] + b[3]) // 2)
    img = p.wait_shot(lambda img: len(p.time_glyphs(img, "A")) == 7, 1.0, "side A's time to turn black")
    g = p.time_glyphs(img, "A")
    zero, colon = g[0], g[1]
    check(all(same_glyph(g[i], zero) for i in (2, 5, 6)) and same_glyph(g[4], colon)
          and not same_glyph(g[3], zero), "side A's time at the start is not 0:0N:00")
    return zero, colon, tapped


def hand_over(p, to_side):
    """The running side taps its own half; returns once the board shows `to_side` running (its time black,
    the other's grey)."""
    other = "A" if to_side == "B" else "B"
    top = p.half(other)
    p.tap(p.width // 2, (top[1] + top[3]) // 2)
    p.wait_shot(lambda img: len(p.time_glyphs(img, to_side)) == 7 and not p.time_glyphs(img, other), 3,
                "side %s's clock to run" % to_side)


def wait_board_still(p, timeout=5):
    """A screenshot of the board at rest: the same as the one before it, so that no frame still on its way
    (a repaint, the compositor's) is taken for the board's picture."""
    last = [None]

    def still(img):
        same, last[0] = img.data == (last[0].data if last[0] else None), img
        return same
    return p.wait_shot(still, timeout, "the board to stand still")


def shows_glyphs(p, img, side, expected):
    g = p.time_glyphs(img, side)
    return len(g) == len(expected) and all(same_glyph(a, b) for a, b in zip(g, expected))


def read_clock_glyphs(p, img, side):
    g = p.time_glyphs(img, side)
    check(len(g) == 7, "side %s's time is not seven characters h:mm:ss (found %d)" % (side, len(g)))
    return g
