# SPDX-License-Identifier: MIT
"""Scenarios of what the program says and takes at the edges of a normal start: nothing on stderr but one line
where there is no sound device, and compose sequences in the edit fields."""

from e2e_checks import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_player import *  # noqa: F401,F403


def scenario_no_sound_device(session):
    """With no sound device (ALSA with no card to open), the game goes on silent and stderr holds one line
    that says so, however many sounds were asked for."""
    if session.compositor:
        raise Skipped("an X11 scenario")
    empty = os.path.join(session.work, "alsa-without-cards.conf")
    with open(empty, "w") as f:
        f.write("# no cards, no default device\n")
    p = session.start_and_wait_board(extra_env={"SDL_AUDIODRIVER": "alsa", "ALSA_CONFIG_PATH": empty},
                                     capture_audio=False)
    start_tap(p)
    hand_over(p, "B")
    hand_over(p, "A")
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "Alt+F4 did not end the program with exit code 0")
    lines = p.stderr().splitlines()
    log("stderr:", lines)
    check(len(lines) == 1 and lines[0].startswith("pendrall: no sound device"),
          "with no sound device stderr holds %r, not one line that says so" % lines)


def scenario_compose_edit_field(session):
    """A compose sequence of the user's own (~/.XCompose: Multi_key x y types 7) types its character into an
    edit field on X11, and the start says nothing on stderr."""
    if session.compositor:
        raise Skipped("an X11 scenario")
    with open(os.path.join(session.desktop.env["HOME"], ".XCompose"), "w") as f:
        f.write('include "%L"\n<Multi_key> <x> <y> : "7"\n')
    # The compose key on the Menu key, as desktops offer it, so the layout has it before the program starts.
    if not shutil.which("setxkbmap"):
        raise Skipped("setxkbmap (x11-xkb-utils) is missing to give the layout a compose key")
    session.desktop.run("setxkbmap", "-layout", "us", "-option", "compose:menu")
    p = session.start_and_wait_board(capture_audio=False)
    choose(p, "Tools", "s")
    wait_dialog(p)
    p.keys("End", "BackSpace", "BackSpace", "BackSpace", "Multi_key", "x", "y", "Return")
    wait_no_dialog(p)
    wait_for(lambda: session.stored("PlayTime") is not None, 5, "the play time to be stored")
    check(session.stored("PlayTime") == 7, "the compose sequence did not type 7: the play time stored is %r"
          % session.stored("PlayTime"))
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "Alt+F4 did not end the program with exit code 0")
    check(not p.stderr(), "stderr at a normal start: %r" % p.stderr())
