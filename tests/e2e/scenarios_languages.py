# SPDX-License-Identifier: MIT
"""Scenarios of the program in the user's language: German and Russian from LANG alone (no generated system
locale needed), and C or en_US.UTF-8 exactly as English always was."""

from e2e_checks import *  # noqa: F401,F403
from e2e_desktop import *  # noqa: F401,F403
from e2e_player import *  # noqa: F401,F403

# The Tools menu's items in order, reached by the arrow keys (the underlined letters differ by language).
TOOLS_DIALOGS = (("play-time", 1), ("about", 2), ("options", 3), ("time-control", 4), ("adjust-clocks", 5),
                 ("move-times", 6))


def locale_env(lang, **more):
    """LANG alone names the language; the other two variables empty, which counts as unset."""
    env = {"LANG": lang, "LC_ALL": "", "LC_MESSAGES": ""}
    env.update(more)
    return env


def start_in(session, label, env):
    """Starts the program and waits for its board. A longer status line may reach where the common wait looks
    at side B's colour, so this one looks at side A's and the menu bar."""
    p = session.start(label, extra_env=env)
    p.wait_window()
    p.wait_shot(lambda img: near(p.fill_of(img, "A"), SIDE_A) and menu_bar_buttons(p.menu_bar(img)), 10,
                "the board and its menu bar")
    return p


def tour(session, label, env):
    """Starts the program with `env`, and screenshots the waiting board, both menus open and each dialog of
    the Tools menu; every dialog lies inside the program's screen. Returns the shots by name."""
    p = start_in(session, label, env)
    shots = {"board": wait_board_still(p)}
    session.keep(shots["board"], "%s-board" % label)
    for menu in ("NewGame", "Tools"):
        open_menu(p, menu)
        shots["menu-" + menu] = wait_board_still(p)
        session.keep(shots["menu-" + menu], "%s-menu-%s" % (label, menu))
        p.keys("Escape")
        p.wait_shot(lambda img: img.data == shots["board"].data, 5, "the %s menu to close" % menu)
    for name, downs in TOOLS_DIALOGS:
        open_menu(p, "Tools")
        p.keys(*(["Down"] * downs + ["Return"]))
        caption, _ = wait_dialog(p)
        img = wait_board_still(p)
        session.keep(img, "%s-%s" % (label, name))
        left, top, right, bottom = caption
        check(left >= 0 and right <= p.width, "%s: the %s dialog (%r) reaches past the screen" % (label, name, caption))
        shots[name] = (caption, img)
        p.keys("Escape")
        wait_no_dialog(p)
    p.keys("alt+F4")
    check(p.wait_exit(10) == 0, "%s: Alt+F4 did not end the program with exit code 0" % label)
    return shots, p


def ink(img):
    return sum(1 for v in img.ink_mask() if v)


def dialog_region(shot):
    (left, top, right, bottom), img = shot
    return img.crop(left, top, right, min(img.height, bottom + (img.height * 2) // 3))


def scenario_languages(session):
    """With LANG=de_DE.UTF-8 and LANG=ru_RU.UTF-8 the board's status line, both menus and every dialog show
    other texts than in English (the times stay as they are), each dialog inside the screen and its title bar
    lettered; the settings stored stay the same values."""
    english, _ = tour(session, "en", locale_env("en_US.UTF-8"))
    for lang, label in (("de_DE.UTF-8", "de"), ("ru_RU.UTF-8", "ru")):
        log("language", lang)
        shots, p = tour(session, label, locale_env(lang))
        board, base = shots["board"], english["board"]
        for side in ("A", "B"):
            check(p.time_region(board, side).data == p.time_region(base, side).data,
                  "%s: side %s's time is drawn otherwise than in English" % (label, side))
        check(p.status_region(board, "B").data != p.status_region(base, "B").data,
              "%s: the status line still reads as in English" % label)
        check(ink(p.status_region(board, "B")) > 20, "%s: the status line is blank" % label)
        check(p.menu_bar(board).data != p.menu_bar(base).data, "%s: the menu bar still reads as in English" % label)
        for menu in ("NewGame", "Tools"):
            check(shots["menu-" + menu].data != english["menu-" + menu].data,
                  "%s: the %s menu still reads as in English" % (label, menu))
        for name, _ in TOOLS_DIALOGS:
            mine, theirs = dialog_region(shots[name]), dialog_region(english[name])
            check(mine.data != theirs.data, "%s: the %s dialog still reads as in English" % (label, name))
            (left, top, right, bottom), img = shots[name]
            title = img.crop(left + 4, top, max(left + 5, right - p.px(40)), bottom)
            check(ink(title) > 10 or name == "about", "%s: the %s dialog's title bar holds no letters" % (label, name))
    check(session.stored("PlayTime") is None, "looking at the dialogs stored a setting")


def scenario_language_c(session):
    """LANG=C, and LC_ALL=C over LANG=de_DE.UTF-8, show the board, menus and dialogs pixel for pixel as
    en_US.UTF-8 does; LC_MESSAGES=de_DE.UTF-8 over LANG=C is German, as POSIX orders the variables."""
    english, p = tour(session, "en", locale_env("en_US.UTF-8"))
    for label, env in (("c", locale_env("C")), ("lc-all-c", locale_env("de_DE.UTF-8", LC_ALL="C"))):
        shots, _ = tour(session, label, env)
        for name in english:
            mine, theirs = shots[name], english[name]
            if isinstance(mine, tuple):
                mine, theirs = mine[1], theirs[1]
            check(mine.data == theirs.data, "%s: the %s differs from en_US.UTF-8's" % (label, name))
    german = start_in(session, "messages", locale_env("C", LC_MESSAGES="de_DE.UTF-8"))
    board = wait_board_still(german)
    check(german.status_region(board, "B").data != german.status_region(english["board"], "B").data,
          "LC_MESSAGES=de_DE.UTF-8 over LANG=C did not give German")
    german.keys("alt+F4")
    check(german.wait_exit(10) == 0, "the German run did not end with exit code 0")
